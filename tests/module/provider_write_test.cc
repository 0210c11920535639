// Provider "create", "set" and "delete", and how the settings follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// What the fake library's error adds to a message. In the cases below it follows failures reported
// by the library; refusals made by the module itself are logged without it.
const char kErrTail[] = "[0x0BAD fake_platform.cc:77]";

// Every test starts with the built-in gateway and "mygw", the latter in use by the settings, so a
// change to "mygw" has to be followed in both places.
class ProviderWriteTest : public ModuleTest {
 protected:
  // Tests that loop call this again to start over. The base class must reset the fake first:
  // otherwise "mygw" would be added twice and an injected failure would stay armed. The settings
  // get distinct values so that a test can tell which of them a method changed and which it kept.
  void SetUp() override {
    ModuleTest::SetUp();
    AddProvider("mygw", "http://old.example/s?api_id=5&a=1&b=2&c=3",
                "http://old.example/s?u=@@USER@@&p=@@PASS@@&n=@@PHONE@@&t=@@TEXT@@");
    fake::Conf& conf = fake().stored.conf;
    conf.enabled = 1;
    conf.provider_name = "mygw";
    conf.user = "acct";
    conf.passwd = "secret";
    conf.msg_interval = 60;
    conf.phone1_code = "33";
    conf.phone1_num = "612";
  }

  // The id names the gateway as stored and the name is what it shall be called afterwards; equal
  // values mean an edit without a rename.
  Json::Value EditParams(const std::string& id, const std::string& name) {
    Json::Value params = GatewayParams(name);
    params["provider_id"] = id;
    return params;
  }
};

TEST_F(ProviderWriteTest, CreateStoresTheGatewayAsGiven) {
  Json::Value params = GatewayParams("new-gw");
  params["template"] =
      "https://sms.example.com:8443/send?user=@@USER@@&pass=@@PASS@@&api_id=42&"
      "to=@@PHONE@@&text=@@TEXT@@";
  // Differs from the "," of GatewayParams() and AddProvider(), so the check below proves that the
  // value sent is the one stored.
  params["sep_char"] = ";";
  Answer a = CallApi(kProviderApi, "create", params);
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_EQ(a.data, ParseJson(R"({"provider_id":"new-gw"})"));
  const fake::Provider* p = fake().FindProvider("new-gw");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->url, params["url"].asString());
  EXPECT_EQ(p->tpl, params["template"].asString());
  EXPECT_EQ(p->sep_char, ";");
  // The template's scheme decides, not its explicit port or the url.
  EXPECT_EQ(p->https, 1);
  EXPECT_EQ(p->port, 443);
  EXPECT_EQ(fake().calls.front(), "LockFile:w:/usr/orva/etc/orvasms.conf");
}

TEST_F(ProviderWriteTest, PlainTemplateGivesPort80) {
  Json::Value params = GatewayParams("plain");
  // The reverse of the test above: the url is https and the template stays http, so a port of 443
  // would mean the url had been consulted.
  params["url"] = "https://sms.example.com/send?user=u&pass=p&api_id=42&to=1&text=t";
  ASSERT_TRUE(CallApi(kProviderApi, "create", params).ok());
  EXPECT_EQ(fake().FindProvider("plain")->https, 0);
  EXPECT_EQ(fake().FindProvider("plain")->port, 80);
}

TEST_F(ProviderWriteTest, CreateNeverOverwritesAnExistingGateway) {
  for (const char* name : {"mygw", "clickatell"}) {
    fake().logs.clear();
    // The whole store is copied before the call, so the comparison catches a change to any gateway
    // or to the settings, not only to the one named.
    fake::Stored before = fake().stored;
    Answer a = CallApi(kProviderApi, "create", GatewayParams(name));
    EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED) << name;
    EXPECT_EQ(Logged(), std::vector<std::string>{"Failed to add provider [" +
                                                 std::string(name) +
                                                 "] configuration!" + kErrTail});
    EXPECT_TRUE(fake().stored == before) << name;
  }
}

TEST_F(ProviderWriteTest, CreateChecksInOrderLockSettingsThenRequest) {
  fake().Fail("ConfGet");
  // The null request would fail validation as well. Getting the settings error instead proves that
  // the settings are read before the request is checked.
  Answer a = CallApi(kProviderApi, "create", Json::Value());
  EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED);
  EXPECT_EQ(Logged(), std::vector<std::string>{
                          std::string("Failed to load old sms configuration!") + kErrTail});

  // Clears the injected failure, so this call gets past the settings and reaches the request
  // check, which must refuse the name before anything is written.
  fake().Reset();
  a = CallApi(kProviderApi, "create", GatewayParams("orvasms"));
  EXPECT_EQ(a.code, SMS_ERR_BAD_PARAMETER);
  EXPECT_EQ(fake().writes, 0);
}

TEST_F(ProviderWriteTest, SetRenamesAndTheSettingsFollow) {
  Answer a = CallApi(kProviderApi, "set", EditParams("mygw", "renamed"));
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_EQ(a.data, ParseJson(R"({"provider_id":"renamed"})"));
  EXPECT_EQ(fake().FindProvider("mygw"), nullptr);
  ASSERT_NE(fake().FindProvider("renamed"), nullptr);
  EXPECT_EQ(fake().FindProvider("renamed")->url, GatewayParams("x")["url"].asString());
  // Only the provider name moves in the settings. The account, the interval, the phone and the
  // enabled flag must survive, or a rename would disturb a working setup.
  const fake::Conf& conf = fake().stored.conf;
  EXPECT_EQ(conf.provider_name, "renamed");
  EXPECT_EQ(conf.enabled, 1);
  EXPECT_EQ(conf.user, "acct");
  EXPECT_EQ(conf.passwd, "secret");
  EXPECT_EQ(conf.msg_interval, 60);
  EXPECT_EQ(conf.phone1_num, "612");
}

TEST_F(ProviderWriteTest, SetKeepingTheNameReplacesInPlace) {
  AddProvider("other", "http://o.example/s?a=1", "http://o.example/s?a=@@TEXT@@");
  ASSERT_TRUE(CallApi(kProviderApi, "set", EditParams("mygw", "mygw")).ok());
  // The order is the built-in gateway, "mygw", "other". Finding "mygw" still at index 1 shows that
  // it was replaced where it stood, not removed and appended behind "other".
  ASSERT_EQ(fake().stored.providers.size(), 3u);
  EXPECT_EQ(fake().stored.providers[1].name, "mygw");
  EXPECT_EQ(fake().stored.providers[1].url, GatewayParams("x")["url"].asString());
  EXPECT_EQ(fake().stored.conf.provider_name, "mygw");
}

TEST_F(ProviderWriteTest, SetOfAGatewayTheSettingsDoNotUseLeavesThem) {
  AddProvider("other", "http://o.example/s?a=1", "http://o.example/s?a=@@TEXT@@");
  ASSERT_TRUE(CallApi(kProviderApi, "set", EditParams("other", "other2")).ok());
  // Comparing the settings alone would not reveal a rewrite with equal values, so the recorded
  // calls are searched as well.
  for (const std::string& call : fake().calls) EXPECT_NE(call, "ConfSet");
  EXPECT_EQ(fake().stored.conf.provider_name, "mygw");
}

// The first two cases are refused by the module's own rules: the built-in gateway may not be
// edited, even under its own name, and no other gateway may take its name. "ghost" gets as far as
// the library. The length 12 keeps the NUL and the "x" after the ten letters of "clickatell";
// without it the string would end at the NUL and repeat the first id.
TEST_F(ProviderWriteTest, SetRefusals) {
  struct {
    std::string id, name;
    int code;
    std::string logged;
  } cases[] = {
      {"clickatell", "clickatell", SMS_ERR_OPERATION_FAILED,
       "Cannot set default SMS provider."},
      {"mygw", "clickatell", SMS_ERR_PROVIDER_NAME_EXISTS,
       "Cannot set to existed SMS provider name."},
      // The library refuses to replace a gateway that is not there.
      {"ghost", "ghost", SMS_ERR_OPERATION_FAILED,
       std::string("Failed to edit provider [ghost->ghost] configuration!") + kErrTail},
      // A NUL byte must not let the built-in gateway be edited.
      {std::string("clickatell\0x", 12), "new", SMS_ERR_BAD_PARAMETER,
       "Bad parameter. \"provider_id\""},
  };
  for (const auto& c : cases) {
    fake().logs.clear();
    // No reset is needed between the cases, since each one must leave the store just as it found
    // it.
    fake::Stored before = fake().stored;
    Answer a = CallApi(kProviderApi, "set", EditParams(c.id, c.name));
    EXPECT_EQ(a.code, c.code) << c.id;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.id;
    EXPECT_TRUE(fake().stored == before) << c.id;
  }
}

// The validator's pattern already demands http or https; the record
// builder still guards its own scheme test.
TEST_F(ProviderWriteTest, PrepareProviderAttrRefusesOtherSchemes) {
  for (const char* tpl : {"HTTPS://x.example/s?a=1", "ftp://x.example/s?a=1", ""}) {
    fake().logs.clear();
    Json::Value params = GatewayParams("gw");
    params["template"] = tpl;
    ORVA::APIRequest request(params);
    SMSNotifyWebAPI worker(&request);
    // Starts zeroed so that the null name and port 0 checked below prove that the record was not
    // filled in before the refusal.
    _tag_ORVA_SMS_PROVIDER_ record = {};
    EXPECT_EQ(worker.PrepareProviderAttr(&record), -1) << tpl;
    EXPECT_EQ(worker.GetErrCode(), SMS_ERR_BAD_PARAMETER);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Wrong SMS provider template."});
    EXPECT_EQ(record.name, nullptr);
    EXPECT_EQ(record.port, 0);
  }
}

TEST_F(ProviderWriteTest, DeleteFallsBackToTheBuiltInGateway) {
  Answer a = CallApi(kProviderApi, "delete", ParseJson(R"({"provider_id":"mygw"})"));
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_TRUE(a.data.isNull());
  EXPECT_EQ(fake().FindProvider("mygw"), nullptr);
  // The settings may not keep naming a gateway that is gone, so they move to the built-in one and
  // are disabled. The account and phones stay.
  const fake::Conf& conf = fake().stored.conf;
  EXPECT_EQ(conf.provider_name, "clickatell");
  EXPECT_EQ(conf.enabled, 0);
  EXPECT_EQ(conf.user, "acct");
  EXPECT_EQ(conf.phone1_code, "33");
}

TEST_F(ProviderWriteTest, DeleteOfAGatewayTheSettingsDoNotUse) {
  AddProvider("other", "http://o.example/s?a=1", "http://o.example/s?a=@@TEXT@@");
  ASSERT_TRUE(CallApi(kProviderApi, "delete", ParseJson(R"({"provider_id":"other"})")).ok());
  // The one write is the removal of the gateway; a second would mean that the settings had been
  // saved although they do not use it.
  EXPECT_EQ(fake().writes, 1);
  EXPECT_EQ(fake().stored.conf.provider_name, "mygw");
  EXPECT_EQ(fake().stored.conf.enabled, 1);
}

// Unlike "set", which answers a general failure for "ghost", "delete" has an error code of its own
// for an unknown gateway. The last case shows that a removal failing in the library leaves both
// the gateway and the settings as they were.
TEST_F(ProviderWriteTest, DeleteRefusals) {
  struct {
    std::string id;
    const char* failOp;
    int code;
    std::string logged;
  } cases[] = {
      {"clickatell", nullptr, SMS_ERR_OPERATION_FAILED,
       "Cannot delete default SMS provider."},
      {std::string("clickatell\0x", 12), nullptr, SMS_ERR_BAD_PARAMETER,
       "Bad parameter. \"provider_id\""},
      {"ghost", nullptr, SMS_ERR_NO_SUCH_PROVIDER,
       std::string("No such SMS provider [ghost].") + kErrTail},
      {"mygw", "RemoveSection", SMS_ERR_OPERATION_FAILED,
       std::string("Delete provider [mygw] failed!") + kErrTail},
  };
  for (const auto& c : cases) {
    // Rebuilds the fixture for each case. It has to come before Fail(), because the reset inside
    // it clears an injected failure.
    SetUp();
    if (c.failOp != nullptr) fake().Fail(c.failOp);
    fake::Stored before = fake().stored;
    Json::Value params;
    // The id is assigned as a std::string, which keeps its length, so the NUL and what follows
    // reach the validator.
    params["provider_id"] = c.id;
    Answer a = CallApi(kProviderApi, "delete", params);
    EXPECT_EQ(a.code, c.code) << c.logged;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged});
    EXPECT_TRUE(fake().stored == before) << c.logged;
  }
}

// The gateway change is written first; when the settings cannot follow,
// it stays written and the method reports the failure.
TEST_F(ProviderWriteTest, SettingsThatCannotFollow) {
  // The failure is chosen by position because the step of interest comes after the gateway is
  // written. "delete" reads the settings in its 4th failable call and saves them in its 5th; "set"
  // makes one more call before that, so the same steps are its 5th and 6th. A platform call added
  // to or dropped from either method shifts these numbers.
  struct {
    const char* method;
    Json::Value params;
    int failAt;  // the failable call that fails
    std::string logged;
  } cases[] = {
      {"delete", ParseJson(R"({"provider_id":"mygw"})"), 4,
       std::string("Failed to get sms configuration!") + kErrTail},
      {"delete", ParseJson(R"({"provider_id":"mygw"})"), 5,
       std::string("Failed to update sms configuration!") + kErrTail},
      {"set", EditParams("mygw", "renamed"), 5,
       std::string("Failed to get sms configuration!") + kErrTail},
      {"set", EditParams("mygw", "renamed"), 6,
       std::string("Failed to update sms configuration!") + kErrTail},
  };
  for (const auto& c : cases) {
    SetUp();
    fake().FailAt(c.failAt);
    Answer a = CallApi(kProviderApi, c.method, c.params);
    EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED) << c.method << c.failAt;
    EXPECT_TRUE(a.data.isNull());
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.method;
    // The old name is gone from the store while the settings still hold it: nothing is rolled
    // back, so code that reads the settings has to cope with a name that has no gateway.
    EXPECT_EQ(fake().FindProvider("mygw"), nullptr) << c.method;
    EXPECT_EQ(fake().stored.conf.provider_name, "mygw") << c.method;
  }
}

// Fail each platform call of each method in turn: every run must answer a
// real error code, and the fixture checks records and the lock each time.
TEST_F(ProviderWriteTest, EveryPlatformFailureEndsCleanly) {
  // Each request is one that succeeds when nothing fails, so an error can only stem from the
  // injected failure.
  const std::vector<std::pair<const char*, Json::Value>> requests = {
      {"list", Json::Value()},
      {"get", ParseJson(R"({"provider_id":"mygw"})")},
      {"create", GatewayParams("new-gw")},
      {"set", EditParams("mygw", "renamed")},
      {"delete", ParseJson(R"({"provider_id":"mygw"})")},
  };
  for (const auto& [method, params] : requests) {
    // The loop has no fixed bound: n grows until the method finishes before its nth failable call.
    // With k such calls, runs 1 to k each break one of them, and run k+1 fires nothing, must
    // succeed and ends the loop. New platform calls are thus covered without changing the test.
    for (int n = 1;; ++n) {
      // An earlier run may have removed or renamed "mygw" before it failed, so every run needs a
      // fresh store.
      SetUp();
      fake().FailAt(n);
      Answer a = CallApi(kProviderApi, method, params);
      if (!fake().fired()) {
        EXPECT_TRUE(a.ok()) << method;
        break;
      }
      if (a.ok()) {
        // Only the API id lookup of "list" tolerates a gateway it cannot
        // read: it shows no id for it.
        EXPECT_EQ(std::string(method), "list") << n;
        EXPECT_TRUE(Logged().empty()) << method << n;
      } else {
        EXPECT_EQ(a.state, ORVA::APIResponse::State::kError) << method << n;
        // The unspecified code would mean that a failure path ended without setting an error of
        // its own.
        EXPECT_NE(a.code, SMS_ERR_UNSPECIFIED) << method << n;
        EXPECT_TRUE(a.data.isNull()) << method << n;
        // Exactly one message per failure: none would hide the cause, and two would report the
        // same failure at two levels.
        EXPECT_EQ(Logged().size(), 1u) << method << n;
      }
      // TearDown() makes the same checks, but the next SetUp() resets the fake, so without these
      // lines only the last run would be covered.
      EXPECT_EQ(fake().lock_fd, -1) << method << n;
      for (int left : fake().outstanding_at_unlock) EXPECT_EQ(left, 0) << method << n;
      EXPECT_EQ(fake().Outstanding(), 0) << method << n;
      // The reading methods may not write on any path, including one that breaks off halfway.
      if (std::string(method) == "list" || std::string(method) == "get") {
        EXPECT_EQ(fake().writes, 0) << method << n;
      }
    }
  }
}

}  // namespace
