// Settings "get": the six members, the two phone objects and their
// prefixes, and the failures.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <optional>
#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// The fake's last-error triple as the module prints it. It has to agree with kFakeErrCode,
// kFakeErrFile and kFakeErrLine.
const char kErrTail[] = "[0x0BAD fake_platform.cc:77]";

class ConfGetTest : public ModuleTest {
 protected:
  // Gives the two phones, their prefixes and the account different values, so a mix-up between
  // fields shows in the answer. Tests that loop over cases call this again to start from the same
  // state with the failure countdown at zero.
  void SetUp() override {
    ModuleTest::SetUp();
    AddProvider("mygw", "http://gw.example/s?user=u&api_id=77&to=1",
                "http://gw.example/s?u=@@USER@@&p=@@PASS@@&api_id=77&"
                "n=@@PHONE@@&t=@@TEXT@@");
    fake::Conf& conf = fake().stored.conf;
    conf.enabled = 1;
    conf.provider_name = "mygw";
    conf.user = "acct";
    conf.passwd = "s3cr3t-pass";
    conf.msg_interval = 60;
    conf.phone1_code = "33";
    conf.phone1_num = "612";
    conf.phone2_code = "44";
    conf.phone2_num = "7700";
    // Prefixes are kept among the info keys, not in Conf. The second key exists with an empty
    // value, which is not the same as an absent key.
    fake().stored.info["sms_phone1_prefix"] = "+";
    fake().stored.info["sms_phone2_prefix"] = "";
  }

  Answer Get() { return CallApi(kConfApi, "get", Json::Value()); }
};

TEST_F(ConfGetTest, ReportsTheSettingsWithoutThePassword) {
  Answer a = Get();
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_EQ(a.data, ParseJson(R"({
      "enable_sms": true, "provider_name": "mygw", "api_id": "77",
      "user": "acct", "msg_interval": 60,
      "phone_info": [{"prefix": "+", "code": "33", "num": "612"},
                     {"prefix": "", "code": "44", "num": "7700"}]})"));
  // Neither under its own name nor any other.
  std::string text = Json::FastWriter().write(a.data);
  // Searching the serialized text also finds the password inside nested objects or under an
  // unexpected member name.
  EXPECT_EQ(text.find("s3cr3t-pass"), std::string::npos) << text;
  EXPECT_EQ(text.find("passwd"), std::string::npos) << text;
  EXPECT_EQ(fake().calls.front(), "LockFile:r:/usr/orva/etc/orvasms.conf");
  // Still meaningful after the call, because unlocking resets lock_fd but leaves lock_write as the
  // last lock set it.
  EXPECT_FALSE(fake().lock_write);
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(fake().writes, 0);
}

// The flag is compared with 1, not tested for nonzero: 2 and -1 both read as false. The member
// count of 6 would expose an extra member in the answer.
TEST_F(ConfGetTest, OnlyEnabledOneReportsTrue) {
  for (int enabled : {1, 0, 2, -1}) {
    fake().stored.conf.enabled = enabled;
    Answer a = Get();
    ASSERT_TRUE(a.ok()) << enabled;
    EXPECT_EQ(a.data["enable_sms"], Json::Value(enabled == 1)) << enabled;
    EXPECT_EQ(a.data.size(), 6u) << enabled;
    EXPECT_EQ(a.data["msg_interval"], 60);
  }
}

TEST_F(ConfGetTest, PhoneObjects) {
  using Opt = std::optional<std::string>;
  // For a prefix, nullopt means the key is absent; for code2 and num2 it means the record carries
  // a null pointer. Both must come out as "".
  struct {
    const char* what;
    Opt prefix1, prefix2;
    Opt code2, num2;
    bool failKeyRead;
    std::string phones;
  } cases[] = {
      {"both prefixes", "+", "+", "44", "7700", false,
       R"([{"prefix":"+","code":"33","num":"612"},
           {"prefix":"+","code":"44","num":"7700"}])"},
      {"no prefix keys", std::nullopt, std::nullopt, "44", "7700", false,
       R"([{"prefix":"","code":"33","num":"612"},
           {"prefix":"","code":"44","num":"7700"}])"},
      // The primary prefix must not stand in for a missing secondary one.
      {"secondary prefix missing", "+", std::nullopt, "44", "7700", false,
       R"([{"prefix":"+","code":"33","num":"612"},
           {"prefix":"","code":"44","num":"7700"}])"},
      {"single phone", "", "", "", "", false,
       R"([{"prefix":"","code":"33","num":"612"},
           {"prefix":"","code":"","num":""}])"},
      {"null phone fields", "+", "+", std::nullopt, std::nullopt, false,
       R"([{"prefix":"+","code":"33","num":"612"},
           {"prefix":"+","code":"","num":""}])"},
      {"unreadable keys", "+", "+", "44", "7700", true,
       R"([{"prefix":"","code":"33","num":"612"},
           {"prefix":"","code":"44","num":"7700"}])"},
  };
  for (const auto& c : cases) {
    SetUp();
    auto& info = fake().stored.info;
    // Drops the prefixes SetUp stored; otherwise a nullopt case would still find "+" for the first
    // phone.
    info.clear();
    if (c.prefix1) info["sms_phone1_prefix"] = *c.prefix1;
    if (c.prefix2) info["sms_phone2_prefix"] = *c.prefix2;
    fake().stored.conf.phone2_code = c.code2;
    fake().stored.conf.phone2_num = c.num2;
    // Makes each key read return -1. The answer is still a success with empty prefixes, and
    // nothing is logged.
    if (c.failKeyRead) fake().Fail("GetKeyValue");
    Answer a = Get();
    ASSERT_TRUE(a.ok()) << c.what;
    EXPECT_EQ(a.data["phone_info"], ParseJson(c.phones)) << c.what;
    EXPECT_TRUE(Logged().empty()) << c.what;
  }
}

TEST_F(ConfGetTest, MakePhoneInfoWithoutRecordAppendsNothing) {
  ORVA::APIRequest request(Json::Value{});
  SMSNotifyWebAPI worker(&request);
  Json::Value phones(Json::arrayValue);
  worker.MakePhoneInfo(nullptr, phones);
  EXPECT_EQ(phones.size(), 0u);
  // Also shows that constructing the worker makes no platform call.
  EXPECT_TRUE(fake().calls.empty());
}

// The reserved id is shown when the stored user is the reserved account and hidden as "" for
// another user.
TEST_F(ConfGetTest, ApiIdShown) {
  struct {
    const char* what;
    std::string url;
    std::string user;
    std::string apiId;
  } cases[] = {
      {"no api_id in the url", "http://gw.example/s?user=u&to=1", "acct", ""},
      {"reserved id, other account",
       std::string("http://gw.example/s?api_id=") + RESERVED_API_ID, "acct",
       ""},
      {"reserved id, reserved account",
       std::string("http://gw.example/s?api_id=") + RESERVED_API_ID,
       RESERVED_API_USER, RESERVED_API_ID},
  };
  for (const auto& c : cases) {
    // The template keeps its api_id=77, so the empty id expected in the first case shows that the
    // value is read from url.
    fake().stored.providers.back().url = c.url;
    fake().stored.conf.user = c.user;
    Answer a = Get();
    ASSERT_TRUE(a.ok()) << c.what;
    EXPECT_EQ(a.data["api_id"], c.apiId) << c.what;
  }
}

// The settings may name a gateway whose section is gone.
TEST_F(ConfGetTest, MissingProviderShowsNoApiId) {
  // The lookup finds no such provider, which yields an empty id and not an error, so the remaining
  // settings can still be read.
  fake().stored.conf.provider_name = "gone";
  Answer a = Get();
  ASSERT_TRUE(a.ok()) << a.code;
  EXPECT_EQ(a.data["provider_name"], "gone");
  EXPECT_EQ(a.data["api_id"], "");
}

TEST_F(ConfGetTest, Failures) {
  struct {
    // Cases 2 and 3 log the same text because both come from a ConfGet call; the number is what
    // tells them apart.
    int failAt;  // LockFile, ConfGet, then the API id lookup's ConfGet
    int code;
    std::string logged;
  } cases[] = {
      {1, SMS_ERR_LOCK_FAILED, "Failed to lock [/usr/orva/etc/orvasms.conf]"},
      {2, SMS_ERR_OPERATION_FAILED,
       std::string("Failed to load sms configuration!") + kErrTail},
      {3, SMS_ERR_OPERATION_FAILED,
       std::string("Failed to load sms configuration!") + kErrTail},
  };
  for (const auto& c : cases) {
    // Restarts the count of failable calls. Without it the first case would leave the count at 1,
    // and FailAt(2) would hit the next LockFile instead of ConfGet.
    SetUp();
    fake().FailAt(c.failAt);
    Answer a = Get();
    EXPECT_EQ(a.state, ORVA::APIResponse::State::kError) << c.failAt;
    EXPECT_EQ(a.code, c.code) << c.failAt;
    EXPECT_TRUE(a.data.isNull()) << c.failAt;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.failAt;
  }
}

// A failed read leaves the caller's value as it was given.
TEST_F(ConfGetTest, FailureLeavesResultUntouched) {
  fake().FailAt(3);
  // Calls the worker directly because a failed API call answers null, which would hide what
  // happened to result. The "kept" member would vanish if result were cleared, and new members
  // would appear if it were partly filled.
  ORVA::APIRequest request(Json::Value{});
  SMSNotifyWebAPI worker(&request);
  Json::Value result = ParseJson(R"({"kept":1})");
  EXPECT_EQ(worker.ConfGet(result), -1);
  EXPECT_EQ(result, ParseJson(R"({"kept":1})"));
}

}  // namespace
