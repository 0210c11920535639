// Settings "set": enable and disable, the order of an enable's writes and
// what stays written when one of them fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// The fake's last-error triple as the module prints it; it must agree with the kFakeErr constants.
const char kErrTail[] = "[0x0BAD fake_platform.cc:77]";
// Both kUrl and kTpl carry api_id after "&", because the fake refuses to replace the id unless it
// finds one in each of them.
const char kUrl[] = "http://gw.example/s?user=u&api_id=5&to=1";
const char kTpl[] =
    "http://gw.example/s?u=@@USER@@&p=@@PASS@@&api_id=5&n=@@PHONE@@&t=@@TEXT@@";

class ConfSetTest : public ModuleTest {
 protected:
  // Stores values that differ from those of EnableParams in each field, so a write that did happen
  // can be told from one that did not.
  void SetUp() override {
    ModuleTest::SetUp();
    AddProvider("mygw", kUrl, kTpl);
    fake::Conf& conf = fake().stored.conf;
    conf.enabled = 0;
    conf.provider_name = "clickatell";
    conf.user = "old-user";
    conf.passwd = "old-pass";
    conf.msg_interval = 5;
    conf.phone1_code = "1";
    conf.phone1_num = "555";
    conf.phone2_code = "2";
    conf.phone2_num = "666";
    // The reverse of what EnableParams sends ("+" then ""), so both prefix writes are visible.
    fake().stored.info["sms_phone1_prefix"] = "";
    fake().stored.info["sms_phone2_prefix"] = "+";
  }

  // An enable that sets everything: account, API id and two phones.
  static Json::Value EnableParams() {
    return ParseJson(R"({
        "enable_sms": true, "provider_name": "mygw", "api_id": "999",
        "user": "acct", "passwd": "pw", "msg_interval": 60,
        "phone_info": [{"prefix": "+", "code": "33", "num": "612"},
                       {"prefix": "", "code": "44", "num": "7700"}]})");
  }

  Answer Set(const Json::Value& params) {
    return CallApi(kConfApi, "set", params);
  }

  // The storing calls, in the order they were made.
  std::vector<std::string> Writes() const {
    // rfind(x, 0) == 0 tests for a prefix, needed because two of the calls are recorded with their
    // arguments. Calls are recorded before they can fail, so a failed write is listed too.
    std::vector<std::string> out;
    for (const std::string& call : fake::Platform::Get().calls) {
      if (call.rfind("TemplateReplaceApiId", 0) == 0 ||
          call.rfind("INFOSetKeyValue", 0) == 0 || call == "ConfSet") {
        out.push_back(call);
      }
    }
    return out;
  }
};

TEST_F(ConfSetTest, EnableWritesApiIdPrefixesThenSettings) {
  Answer a = Set(EnableParams());
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_TRUE(a.data.isNull());
  EXPECT_EQ(fake().calls.front(), "LockFile:w:/usr/orva/etc/orvasms.conf");
  // The settings record comes last: an enable that stops earlier leaves the old settings in force.
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          "TemplateReplaceApiId:mygw=999",
                          "INFOSetKeyValue:sms_phone1_prefix=+",
                          "INFOSetKeyValue:sms_phone2_prefix=",
                          "ConfSet",
                      }));
  const fake::Conf& conf = fake().stored.conf;
  EXPECT_EQ(conf.enabled, 1);
  EXPECT_EQ(conf.provider_name, "mygw");
  EXPECT_EQ(conf.msg_interval, 60);
  EXPECT_EQ(conf.user, "acct");
  EXPECT_EQ(conf.passwd, "pw");
  EXPECT_EQ(conf.phone1_code, "33");
  EXPECT_EQ(conf.phone1_num, "612");
  EXPECT_EQ(conf.phone2_code, "44");
  EXPECT_EQ(conf.phone2_num, "7700");
  EXPECT_EQ(fake().FindProvider("mygw")->url,
            "http://gw.example/s?user=u&api_id=999&to=1");
  EXPECT_TRUE(Logged().empty());

  // Read back as an administrator sees it.
  Answer got = CallApi(kConfApi, "get", Json::Value());
  // Goes through "get" so that both directions are checked against each other, including the id
  // now held in the provider's url.
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.data, ParseJson(R"({
      "enable_sms": true, "provider_name": "mygw", "api_id": "999",
      "user": "acct", "msg_interval": 60,
      "phone_info": [{"prefix": "+", "code": "33", "num": "612"},
                     {"prefix": "", "code": "44", "num": "7700"}]})"));
}

// A lone phone clears the second one, a third phone is dropped, and a second phone with empty
// strings is accepted.
TEST_F(ConfSetTest, EnableUsesAtMostTwoPhones) {
  struct {
    const char* phones;
    std::string code2, num2, prefix2;
  } cases[] = {
      {R"([{"prefix":"","code":"33","num":"612"}])", "", "", ""},
      {R"([{"prefix":"","code":"33","num":"612"},
           {"prefix":"+","code":"44","num":"7700"},
           {"prefix":"+","code":"99","num":"123"}])",
       "44", "7700", "+"},
      {R"([{"prefix":"","code":"33","num":"612"},
           {"prefix":"","code":"","num":""}])",
       "", "", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    Json::Value params = EnableParams();
    params["phone_info"] = ParseJson(c.phones);
    ASSERT_TRUE(Set(params).ok()) << c.phones;
    // The stored field is optional, and nullopt does not equal "". This therefore checks that an
    // empty string was stored, not a null.
    EXPECT_EQ(fake().stored.conf.phone2_code, c.code2) << c.phones;
    EXPECT_EQ(fake().stored.conf.phone2_num, c.num2) << c.phones;
    // Stored as "+" by SetUp, so an expected "" proves that the prefix was overwritten and not
    // just skipped.
    EXPECT_EQ(fake().stored.info["sms_phone2_prefix"], c.prefix2) << c.phones;
  }
  // A single phone reads back with an empty second phone object.
  Json::Value params = EnableParams();
  params["phone_info"] = ParseJson(cases[0].phones);
  ASSERT_TRUE(Set(params).ok());
  EXPECT_EQ(CallApi(kConfApi, "get", Json::Value()).data["phone_info"][1],
            ParseJson(R"({"prefix":"","code":"","num":""})"));
}

TEST_F(ConfSetTest, EnableWithoutUserKeepsTheStoredAccount) {
  // Covers an account that was never filled in as well: an empty stored user is kept, not reported
  // as an error.
  for (const char* user : {"old-user", ""}) {
    SetUp();
    fake().stored.conf.user = user;
    fake().stored.conf.passwd = *user ? "old-pass" : "";
    Json::Value params = EnableParams();
    params.removeMember("user");
    params["passwd"] = "ignored";  // without "user" it means nothing
    ASSERT_TRUE(Set(params).ok()) << user;
    EXPECT_EQ(fake().stored.conf.user, user);
    EXPECT_EQ(fake().stored.conf.passwd, *user ? "old-pass" : "");
  }
}

TEST_F(ConfSetTest, EnableWithoutApiIdLeavesTheProvider) {
  Json::Value params = EnableParams();
  params.removeMember("api_id");
  // Works because without an api_id no provider has to be updated. With one, the same name is
  // refused, as EnableWithApiIdForAProviderTheLibraryRefuses shows.
  params["provider_name"] = "nowhere";  // not checked against the providers
  ASSERT_TRUE(Set(params).ok());
  EXPECT_EQ(Writes(), (std::vector<std::string>{
                          "INFOSetKeyValue:sms_phone1_prefix=+",
                          "INFOSetKeyValue:sms_phone2_prefix=",
                          "ConfSet",
                      }));
  EXPECT_EQ(fake().FindProvider("mygw")->url, kUrl);
  EXPECT_EQ(fake().stored.conf.provider_name, "nowhere");
}

TEST_F(ConfSetTest, EnableWhileEnabledReplacesEverything) {
  ASSERT_TRUE(Set(EnableParams()).ok());
  // No SetUp in between: the second enable must overwrite the first, so phone 2 goes from "7700"
  // to "" and the interval from 60 to 0, which counts as a value and not as missing.
  Json::Value params = EnableParams();
  params["msg_interval"] = 0;
  params["phone_info"] = ParseJson(R"([{"prefix":"","code":"7","num":"1"}])");
  ASSERT_TRUE(Set(params).ok());
  EXPECT_EQ(fake().stored.conf.enabled, 1);
  EXPECT_EQ(fake().stored.conf.msg_interval, 0);
  EXPECT_EQ(fake().stored.conf.phone1_code, "7");
  EXPECT_EQ(fake().stored.conf.phone2_code, "");
  EXPECT_EQ(fake().stored.info["sms_phone1_prefix"], "");
}

// The type check is strict. 1 and "true" are refused instead of being converted, and so are a
// missing member and null.
TEST_F(ConfSetTest, EnableSmsMustBeABoolean) {
  for (const char* params :
       {R"({})", R"({"enable_sms":"true"})", R"({"enable_sms":1})",
        R"({"enable_sms":null})", R"({"enable_sms":[true]})"}) {
    SetUp();
    // A full copy taken after SetUp; comparing it at the end covers settings, providers and info
    // keys at once.
    fake::Stored before = fake().stored;
    Answer a = Set(ParseJson(params));
    EXPECT_EQ(a.code, SMS_ERR_BAD_PARAMETER) << params;
    EXPECT_EQ(Logged(), std::vector<std::string>{"Bad parameter. enable_sms"})
        << params;
    EXPECT_TRUE(fake().stored == before) << params;
  }
}

// The lock is taken before "enable_sms" is looked at.
TEST_F(ConfSetTest, LockFailureComesFirst) {
  fake().Fail("LockFile");
  // The value is bad as well, so the lock code in the answer shows which check ran first.
  Answer a = Set(ParseJson(R"({"enable_sms":"yes"})"));
  EXPECT_EQ(a.code, SMS_ERR_LOCK_FAILED);
  EXPECT_EQ(Logged(), std::vector<std::string>{
                          "Failed to lock [/usr/orva/etc/orvasms.conf]"});
}

TEST_F(ConfSetTest, EnableRefusedByTheValidatorWritesNothing) {
  // Each pair replaces one member of an otherwise valid request. The second string is JSON text,
  // so "60" in quotes is a string where a number is needed, while 10001 is a number that is
  // refused for its value.
  const char* broken[][2] = {
      {"provider_name", R"("orvasms")"}, {"api_id", R"("")"},
      {"msg_interval", R"("60")"},       {"msg_interval", R"(10001)"},
      {"phone_info", R"([])"},           {"passwd", R"(null)"},
  };
  for (const auto& [name, value] : broken) {
    SetUp();
    fake::Stored before = fake().stored;
    Json::Value params = EnableParams();
    params[name] = ParseJson(value);
    Answer a = Set(params);
    EXPECT_EQ(a.code, SMS_ERR_BAD_PARAMETER) << name << "=" << value;
    // One line per refusal, so the validator stops at the first problem it finds.
    EXPECT_EQ(Logged().size(), 1u) << name << "=" << value;
    EXPECT_TRUE(fake().stored == before) << name << "=" << value;
  }
}

// Each write of an enable in turn fails: the earlier writes stay, the later
// ones are not made, and the settings change only in the last step.
TEST_F(ConfSetTest, EnableFailureLeavesEarlierWrites) {
  struct {
    bool withUser;
    int failAt;  // counting failable calls from LockFile as 1
    std::string logged;
    bool apiId, prefix1, prefix2, conf;  // written afterwards?
  } cases[] = {
      {false, 2,
       std::string("Failed to load old sms configuration!") + kErrTail, false,
       false, false, false},
      {true, 2, std::string("Failed to set Api_id.") + kErrTail, false, false,
       false, false},
      {true, 3, std::string("Failed to set primary phone prefix.") + kErrTail,
       true, false, false, false},
      {true, 4, std::string("Failed to set secondary phone prefix.") + kErrTail,
       true, true, false, false},
      {true, 5, std::string("Failed to set sms configuration!") + kErrTail,
       true, true, true, false},
  };
  for (const auto& c : cases) {
    SetUp();
    fake::Stored before = fake().stored;
    Json::Value params = EnableParams();
    if (!c.withUser) params.removeMember("user");
    fake().FailAt(c.failAt);
    Answer a = Set(params);
    // Guards against a countdown that never ran out, in which case the checks below would describe
    // a different run.
    ASSERT_TRUE(fake().fired()) << c.logged;
    EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED) << c.logged;
    EXPECT_TRUE(a.data.isNull());
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged});
    // Each comparison asks whether the write happened, going by the state from SetUp: the url was
    // kUrl, prefix 1 was "" and prefix 2 was "+". With failAt 4 the url and prefix 1 have changed,
    // while prefix 2 and the settings have not.
    EXPECT_EQ(fake().FindProvider("mygw")->url != kUrl, c.apiId) << c.logged;
    EXPECT_EQ(fake().stored.info["sms_phone1_prefix"] == "+", c.prefix1)
        << c.logged;
    EXPECT_EQ(fake().stored.info["sms_phone2_prefix"] == "", c.prefix2)
        << c.logged;
    EXPECT_EQ(fake().stored.conf == before.conf, !c.conf) << c.logged;
  }
}

// No failure is injected here: the fake finds no provider called "nowhere" and returns its normal
// error. As this is the first write of an enable, nothing has changed by then.
TEST_F(ConfSetTest, EnableWithApiIdForAProviderTheLibraryRefuses) {
  Json::Value params = EnableParams();
  params["provider_name"] = "nowhere";
  fake::Stored before = fake().stored;
  Answer a = Set(params);
  EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED);
  EXPECT_EQ(Logged(), std::vector<std::string>{
                          std::string("Failed to set Api_id.") + kErrTail});
  EXPECT_TRUE(fake().stored == before);
}

TEST_F(ConfSetTest, DisableChangesOnlyEnabled) {
  // Disabling when already disabled still succeeds and still writes the settings once.
  for (int enabled : {1, 0}) {
    SetUp();
    fake().stored.conf.enabled = enabled;
    fake::Stored before = fake().stored;
    // Other parameters, valid or not, are neither checked nor used.
    Answer a = Set(ParseJson(R"({"enable_sms":false, "provider_name":"orvasms",
                                 "msg_interval":"x", "phone_info":7})"));
    ASSERT_TRUE(a.ok()) << a.code;
    EXPECT_TRUE(a.data.isNull());
    // Turns the copy into the expected result: the same state with enabled at 0. Comparing whole
    // states would reveal a change to the account, the phones or a provider.
    before.conf.enabled = 0;
    EXPECT_TRUE(fake().stored == before) << enabled;
    EXPECT_EQ(Writes(), std::vector<std::string>{"ConfSet"});
    // The lock mode is kept after unlocking, so it can be read here. A disable stores settings and
    // so needs the write lock.
    EXPECT_TRUE(fake().lock_write);
  }
}

TEST_F(ConfSetTest, DisableFailures) {
  struct {
    const char* op;
    std::string logged;
  } cases[] = {
      {"ConfGet",
       std::string("Failed to get sms original configuration!") + kErrTail},
      {"ConfSet", std::string("Failed to set sms configuration!") + kErrTail},
  };
  for (const auto& c : cases) {
    SetUp();
    fake().stored.conf.enabled = 1;
    fake().Fail(c.op);
    Answer a = Set(ParseJson(R"({"enable_sms":false})"));
    EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED) << c.op;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged});
    EXPECT_EQ(fake().stored.conf.enabled, 1) << c.op;
  }
}

// Fail each platform call in turn: every run answers a real code with one
// line, and the fixture checks records and the lock each time.
TEST_F(ConfSetTest, EveryPlatformFailureEndsCleanly) {
  Json::Value noUser = EnableParams();
  noUser.removeMember("user");
  // The three requests take different paths: with its own account, with the stored account loaded
  // first, and a disable.
  for (const Json::Value& params :
       {EnableParams(), noUser, ParseJson(R"({"enable_sms":false})")}) {
    // Has no upper bound. It ends with the first n larger than the number of failable calls the
    // request makes, when the countdown no longer fires and the request succeeds. In an enable
    // with a user, n = 1 fails LockFile and n = 5 fails ConfSet.
    for (int n = 1;; ++n) {
      // Also clears fired(), without which the loop would not see that a run went through without
      // a failure.
      SetUp();
      fake().FailAt(n);
      Answer a = Set(params);
      if (!fake().fired()) {
        EXPECT_TRUE(a.ok()) << params;
        break;
      }
      EXPECT_EQ(a.state, ORVA::APIResponse::State::kError) << n << params;
      // An unspecified code would mean that a failure path returned without setting its own.
      EXPECT_NE(a.code, SMS_ERR_UNSPECIFIED) << n;
      EXPECT_EQ(Logged().size(), 1u) << n << params;
      EXPECT_EQ(fake().lock_fd, -1) << n;
      // Empty when LockFile itself failed. Otherwise a nonzero entry means a record was freed too
      // late, after the lock was released.
      for (int left : fake().outstanding_at_unlock) EXPECT_EQ(left, 0) << n;
      // Finds a record that was never freed, including one allocated before the failing call.
      EXPECT_EQ(fake().Outstanding(), 0) << n;
    }
  }
}

}  // namespace
