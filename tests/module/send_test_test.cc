// "send_test": the message as the library receives it, the refusals, a
// hand-over the library refuses, and ReplaceApiId.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// Expected ending of the log lines for a failed settings read or a failed hand-over. The lock
// refusal, the disabled answer and the parameter checks are expected without it.
const char kErrTail[] = "[0x0BAD fake_platform.cc:77]";
// The api_id parameter sits between two others, so a replacement that damages the text on either
// side of it shows up in the comparison.
const char kTpl[] =
    "http://gw.example/s?u=@@USER@@&p=@@PASS@@&api_id=5&n=@@PHONE@@&t=@@TEXT@@";

// Stored and requested values differ on purpose: the stored provider is "clickatell" and the
// request names "mygw", and the two accounts have different texts. What arrives in the sent
// message therefore shows which source each field came from.
class SendTestTest : public ModuleTest {
 protected:
  // Table tests call this again for each row, so it has to bring back everything a row may have
  // changed. The base class goes first because the provider and the settings are laid on top of
  // its state.
  void SetUp() override {
    ModuleTest::SetUp();
    AddProvider("mygw", "http://gw.example/s?api_id=5", kTpl);
    // Relies on AddProvider having put "mygw" last in the list; the call itself takes no
    // separator.
    fake().stored.providers.back().sep_char = ";";
    fake::Conf& conf = fake().stored.conf;
    conf.enabled = 1;
    conf.provider_name = "clickatell";
    conf.user = "stored-user";
    conf.passwd = "stored-pass";
  }

  // A complete request that passes every check. Each call builds a new value, so a test can alter
  // or remove members without touching another test's input.
  static Json::Value Params() {
    return ParseJson(R"({
        "provider_id": "mygw", "api_id": "777",
        "user": "req-user", "passwd": "req-pass",
        "phone_info": [{"prefix": "+", "code": "33", "num": "612"},
                       {"prefix": "", "code": "44", "num": "7700"}]})");
  }

  // Sends and returns the one message the library received.
  fake::SentMessage SendOne(const Json::Value& params) {
    Answer a = CallApi(kSmsApi, "send_test", params);
    EXPECT_TRUE(a.ok()) << a.code << " " << params;
    // Counts all messages held by the fake, so a test that sends more than once has to run SetUp
    // in between.
    EXPECT_EQ(fake().sent.size(), 1u) << params;
    // A failed EXPECT does not end the function, and back() on an empty vector is undefined, so
    // the empty case gets a blank message instead.
    return fake().sent.empty() ? fake::SentMessage() : fake().sent.back();
  }
};

TEST_F(SendTestTest, MessageAsTheLibraryReceivesIt) {
  // A copy, not a reference: the comparison at the end would otherwise compare the settings with
  // themselves.
  fake::Stored before = fake().stored;
  Answer a = CallApi(kSmsApi, "send_test", Params());
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_TRUE(a.data.isNull());
  // ASSERT and not EXPECT, because the next line indexes the list and must not run when it is
  // empty.
  ASSERT_EQ(fake().sent.size(), 1u);
  const fake::SentMessage& m = fake().sent[0];
  EXPECT_EQ(m.kind, "TestMail");
  EXPECT_TRUE(m.text_is_null);
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.provider_name, "mygw");
  // The stored template has api_id=5; the request's "777" takes its place and the rest of the text
  // stays as it was.
  EXPECT_EQ(m.tpl,
            "http://gw.example/s?u=@@USER@@&p=@@PASS@@&api_id=777&"
            "n=@@PHONE@@&t=@@TEXT@@");
  EXPECT_EQ(m.sep_char, ";");
  EXPECT_EQ(m.user, "req-user");
  EXPECT_EQ(m.passwd, "req-pass");
  // Prefix, code and number are joined without separators: "+", "33" and "612" give "+33612". The
  // second phone has an empty prefix and gives "447700".
  EXPECT_EQ(m.phone1, "+33612");
  EXPECT_EQ(m.phone2, "447700");
  EXPECT_EQ(m.port, 80);
  EXPECT_EQ(m.https, 0);
  // The OR is 0 only when all three reserved fields are 0.
  EXPECT_EQ(m.reserved[0] | m.reserved[1] | m.reserved[2], 0);
  // A test stores nothing, and only reads under the lock.
  EXPECT_TRUE(fake().stored == before);
  EXPECT_EQ(fake().writes, 0);
  // Looking at the front of the call list proves that the lock comes before any other recorded
  // platform call, so the settings are not read unlocked.
  EXPECT_EQ(fake().calls.front(), "LockFile:r:/usr/orva/etc/orvasms.conf");
  EXPECT_FALSE(fake().lock_write);
  EXPECT_TRUE(Logged().empty());
}

// Port and https flag follow the scheme of the provider's URL: https gives 443 and 1, where the
// plain http gateway above gives 80 and 0.
TEST_F(SendTestTest, SecureGatewayAndStoredTemplate) {
  AddProvider("secure", "https://s.example/x?api_id=1",
              "https://s.example/x?api_id=1&u=@@USER@@&p=@@PASS@@&"
              "n=@@PHONE@@&t=@@TEXT@@");
  Json::Value params = Params();
  params["provider_id"] = "secure";
  // Without "api_id" nothing is replaced, so the template must arrive exactly as stored, still
  // with api_id=1.
  params.removeMember("api_id");
  fake::SentMessage m = SendOne(params);
  EXPECT_EQ(m.port, 443);
  EXPECT_EQ(m.https, 1);
  EXPECT_EQ(m.tpl, fake().FindProvider("secure")->tpl);
}

// "user" decides for both fields: when it is absent, the stored user and the stored password are
// used together, never a mix of the two sources.
TEST_F(SendTestTest, Account) {
  struct {
    const char* what;
    bool user, passwd;
    std::string sentUser, sentPasswd;
  } cases[] = {
      {"request account", true, true, "req-user", "req-pass"},
      {"stored account", false, false, "stored-user", "stored-pass"},
      // "passwd" alone does not replace the stored password.
      {"passwd without user", false, true, "stored-user", "stored-pass"},
  };
  for (const auto& c : cases) {
    // SendOne expects exactly one message, so the one sent by the previous row has to be gone.
    SetUp();
    Json::Value params = Params();
    if (!c.user) params.removeMember("user");
    if (!c.passwd) params.removeMember("passwd");
    fake::SentMessage m = SendOne(params);
    EXPECT_EQ(m.user, c.sentUser) << c.what;
    EXPECT_EQ(m.passwd, c.sentPasswd) << c.what;
  }
}

// The first two entries become phone1 and phone2 and a third is left out, as the row with three
// numbers shows. An entry with all parts empty gives an empty phone2, and a second phone may also
// have a number without a code.
TEST_F(SendTestTest, Destinations) {
  const std::string code8 = "12345678", num30(30, '9');
  struct {
    std::string phones;
    std::string phone1, phone2;
  } cases[] = {
      {R"([{"prefix":"","code":"1","num":"555"}])", "1555", ""},
      {R"([{"prefix":"","code":"1","num":"555"},
           {"prefix":"","code":"","num":""}])",
       "1555", ""},
      {R"([{"prefix":"","code":"1","num":"555"},
           {"prefix":"","code":"","num":"42"}])",
       "1555", "42"},
      {R"([{"prefix":"+","code":"1","num":"555"},
           {"prefix":"+","code":"2","num":"666"},
           {"prefix":"+","code":"3","num":"777"}])",
       "+1555", "+2666"},
      // The longest valid number fills the 39 characters exactly.
      {R"([{"prefix":"+","code":")" + code8 + R"(","num":")" + num30 + R"("}])",
       "+" + code8 + num30, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    Json::Value params = Params();
    params["phone_info"] = ParseJson(c.phones);
    fake::SentMessage m = SendOne(params);
    EXPECT_EQ(m.phone1, c.phone1) << c.phones;
    EXPECT_EQ(m.phone2, c.phone2) << c.phones;
  }
  // One "+", 8 code digits and 30 number digits make 39. The index names the last row, so it must
  // be adjusted when a row is inserted before it.
  EXPECT_EQ(cases[4].phone1.size(), 39u);
}

// The first "api_id=" in this text is the tail of "xapi_id=", which is not a parameter of its own.
// The search does not go on to the real "&api_id=6", and the message is still sent, with one log
// line.
TEST_F(SendTestTest, TemplateWithoutApiIdParameterIsSentAsStored) {
  const std::string tpl =
      "http://gw.example/s?xapi_id=5&api_id=6&u=@@USER@@&p=@@PASS@@&"
      "n=@@PHONE@@&t=@@TEXT@@";
  fake().stored.providers.back().tpl = tpl;
  fake::SentMessage m = SendOne(Params());
  EXPECT_EQ(m.tpl, tpl);
  EXPECT_EQ(Logged(),
            std::vector<std::string>{"No API_ID needs to be replaced."});
}

// Each row must give its error code, exactly one log line, no message and unchanged settings. The
// disabled row also lacks "provider_id", so its expected answer proves which test comes first.
TEST_F(SendTestTest, Refusals) {
  struct {
    const char* what;
    int enabled;
    const char* removed;  // parameter taken out of the request
    const char* providerId;
    // Platform operation made to fail, or nullptr when the row is refused for another reason.
    const char* failOp;
    int code;
    std::string logged;
  } cases[] = {
      // Disabled is refused before the request is looked at.
      {"disabled", 0, "provider_id", "mygw", nullptr, SMS_ERR_OPERATION_FAILED,
       "SMS notification is not enabled."},
      {"no provider_id", 1, "provider_id", "mygw", nullptr,
       SMS_ERR_BAD_PARAMETER, "Bad parameter. \"provider_id\""},
      {"no phone_info", 1, "phone_info", "mygw", nullptr, SMS_ERR_BAD_PARAMETER,
       "Bad parameter. [phone_info]"},
      {"unknown provider", 1, nullptr, "ghost", nullptr,
       SMS_ERR_OPERATION_FAILED,
       std::string("Failed to get sms provider [ghost] configuration!") +
           kErrTail},
      {"settings unreadable", 1, nullptr, "mygw", "ConfGet",
       SMS_ERR_OPERATION_FAILED,
       std::string("Failed to load old sms configuration!") + kErrTail},
      {"lock refused", 1, nullptr, "mygw", "LockFile", SMS_ERR_LOCK_FAILED,
       "Failed to lock [/usr/orva/etc/orvasms.conf]"},
      // The library did not take the message: no SMS will come.
      {"hand-over refused", 1, nullptr, "mygw", "SendMessage",
       SMS_ERR_OPERATION_FAILED,
       std::string("Failed to send test SMS.") + kErrTail},
  };
  for (const auto& c : cases) {
    SetUp();
    fake().stored.conf.enabled = c.enabled;
    // Taken after the row's own change to enabled, or the comparison below would report that
    // change.
    fake::Stored before = fake().stored;
    Json::Value params = Params();
    params["provider_id"] = c.providerId;
    // Removal comes after the assignment above; the other way round, the "no provider_id" row
    // would get its parameter back.
    if (c.removed != nullptr) params.removeMember(c.removed);
    if (c.failOp != nullptr) fake().Fail(c.failOp);
    Answer a = CallApi(kSmsApi, "send_test", params);
    EXPECT_EQ(a.state, ORVA::APIResponse::State::kError) << c.what;
    EXPECT_EQ(a.code, c.code) << c.what;
    EXPECT_TRUE(a.data.isNull()) << c.what;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.what;
    EXPECT_TRUE(fake().sent.empty()) << c.what;
    EXPECT_TRUE(fake().stored == before) << c.what;
  }
}

// Any value but 0 lets a test through; only "get" insists on exactly 1.
TEST_F(SendTestTest, AnyNonZeroEnabledValueAllowsATest) {
  fake().stored.conf.enabled = 2;
  SendOne(Params());
}

// Fail each platform call in turn: every run answers a real code with one
// line, and the fixture checks records and the lock each time.
TEST_F(SendTestTest, EveryPlatformFailureEndsCleanly) {
  // Has no fixed upper bound: the loop ends at the first n beyond the number of platform calls
  // made. If a request makes three calls, n = 1 to 3 fail and n = 4 runs undisturbed, so calls
  // added later are covered too.
  for (int n = 1;; ++n) {
    SetUp();
    fake().FailAt(n);
    Answer a = CallApi(kSmsApi, "send_test", Params());
    // The planned failure was not reached, so this run was an ordinary request and must succeed.
    if (!fake().fired()) {
      EXPECT_TRUE(a.ok());
      break;
    }
    EXPECT_EQ(a.state, ORVA::APIResponse::State::kError) << n;
    // The first platform call is the lock, which has its own error code; a failure in a later call
    // gives the general one.
    EXPECT_EQ(a.code, n == 1 ? SMS_ERR_LOCK_FAILED : SMS_ERR_OPERATION_FAILED)
        << n;
    EXPECT_EQ(Logged().size(), 1u) << n;
    EXPECT_EQ(fake().lock_fd, -1) << n;
    // Records must be given back before the lock is released, so the count taken at each unlock
    // has to be 0, not just the one at the end.
    for (int left : fake().outstanding_at_unlock) EXPECT_EQ(left, 0) << n;
    EXPECT_EQ(fake().Outstanding(), 0) << n;
    EXPECT_EQ(fake().writes, 0) << n;
  }
}

// The value runs from "api_id=" to the next "&" or the end of the text, and may be empty before or
// after the change. Only the first occurrence is considered, and it must follow "?" or "&".
TEST_F(SendTestTest, ReplaceApiId) {
  struct {
    std::string tpl;
    const char* id;
    std::string expected;
    bool logged;  // "No API_ID needs to be replaced."
  } cases[] = {
      {"http://g/s?api_id=5&to=1", "77", "http://g/s?api_id=77&to=1", false},
      {"http://g/s?a=1&api_id=5&to=1", "77", "http://g/s?a=1&api_id=77&to=1",
       false},
      {"http://g/s?a=1&api_id=5", "77", "http://g/s?a=1&api_id=77", false},
      {"http://g/s?api_id=&to=1", "77", "http://g/s?api_id=77&to=1", false},
      {"http://g/s?a=1&api_id=", "77", "http://g/s?a=1&api_id=77", false},
      {"http://g/s?api_id=5&x=1&api_id=6", "77",
       "http://g/s?api_id=77&x=1&api_id=6", false},
      {"http://g/s?api_id=5", "", "http://g/s?api_id=", false},
      // Not a parameter of its own: the first occurrence decides.
      {"http://g/s?xapi_id=5&api_id=6", "77", "http://g/s?xapi_id=5&api_id=6",
       true},
      {"http://g/s/api_id=5", "77", "http://g/s/api_id=5", true},
      {"api_id=5&to=1", "77", "api_id=5&to=1", true},
      {"http://g/s?to=1", "77", "http://g/s?to=1", true},
      {"", "77", "", true},
  };
  for (const auto& c : cases) {
    // The rows share one fixture state without SetUp, so the log is emptied by hand.
    fake().logs.clear();
    ORVA::APIRequest request(Json::Value{});
    SMSNotifyWebAPI worker(&request);
    // The method edits its argument in place, so it gets a copy and the table row stays intact.
    std::string tpl = c.tpl;
    // The result is 0 even when nothing was replaced; the log line is the only sign of that.
    EXPECT_EQ(worker.ReplaceApiId(tpl, c.id), 0) << c.tpl;
    EXPECT_EQ(tpl, c.expected) << c.tpl;
    EXPECT_EQ(Logged(),
              c.logged
                  ? std::vector<std::string>{"No API_ID needs to be replaced."}
                  : std::vector<std::string>{})
        << c.tpl;
    EXPECT_EQ(worker.GetErrCode(), SMS_ERR_UNSPECIFIED) << c.tpl;
  }
}

}  // namespace
