// The table the framework reads, and the handler frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module/api_handlers.h"
#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

TEST(ApiTableTest, RowsInOrderThenAllZeroRow) {
  // api and method are std::string so that the comparisons below match text, not pointer values.
  struct Row {
    std::string api;
    int version;
    std::string method;
    ORVA_API_HANDLER handler;
  };
  const std::vector<Row> expected = {
      {kSmsApi, 1, "send_test", SendTestSMS_v1},
      {kConfApi, 1, "get", ConfGet_v1},
      {kConfApi, 1, "set", ConfSet_v1},
      {kProviderApi, 1, "list", ProviderList_v1},
      {kProviderApi, 1, "get", ProviderGet_v1},
      {kProviderApi, 1, "set", ProviderSet_v1},
      {kProviderApi, 1, "create", ProviderCreate_v1},
      {kProviderApi, 1, "delete", ProviderDelete_v1},
  };
  const ORVA_API_ENTRY* table = GetAPITable();
  ASSERT_EQ(table, gTable);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Stops at a null name: comparing a std::string with a null char pointer is undefined, and a
    // table that ends early must not be read further.
    ASSERT_NE(table[i].api, nullptr) << "row " << i;
    EXPECT_EQ(table[i].api, expected[i].api) << "row " << i;
    EXPECT_EQ(table[i].version, expected[i].version) << "row " << i;
    EXPECT_EQ(table[i].method, expected[i].method) << "row " << i;
    EXPECT_EQ(table[i].handler, expected[i].handler) << "row " << i;
  }
  // With eight expected rows this is table[8], the row that tells a reader where the table ends.
  const ORVA_API_ENTRY& end = table[expected.size()];
  EXPECT_EQ(end.api, nullptr);
  EXPECT_EQ(end.version, 0);
  EXPECT_EQ(end.method, nullptr);
  EXPECT_EQ(end.handler, nullptr);
}

class HandlerFrameTest : public ModuleTest {};

// A method that filled part of its result before failing answers with its
// code and null, never with the partial result.
TEST_F(HandlerFrameTest, FailureAnswersCodeAndNullOnly) {
  AddProvider("second", "http://b.example/s?api_id=1",
              "http://b.example/s?t=@@TEXT@@");
  fake().FailAt(4);  // LockFile, ProviderEnum, ProviderGet, then ConfGet
  Answer a = CallApi(kProviderApi, "list", Json::Value());
  // Shows that the list really got as far as its fourth failable call, so the error checked below
  // is the injected one.
  ASSERT_TRUE(fake().fired());
  EXPECT_EQ(a.state, ORVA::APIResponse::State::kError);
  EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(a.data.isNull());
}

TEST_F(HandlerFrameTest, LockFailureAnswersLockCodeForEveryMethod) {
  // Fail stays in force until the next reset, so one call covers all eight methods.
  fake().Fail("LockFile");
  const std::vector<std::pair<const char*, const char*>> methods = {
      {kSmsApi, "send_test"},   {kConfApi, "get"},        {kConfApi, "set"},
      {kProviderApi, "list"},   {kProviderApi, "get"},    {kProviderApi, "set"},
      {kProviderApi, "create"}, {kProviderApi, "delete"},
  };
  for (const auto& [api, method] : methods) {
    // The fake is not reset between methods, so log lines would pile up and the one-line check
    // would fail from the second method on.
    fake().logs.clear();
    Json::Value params = GatewayParams("gw");
    params["provider_id"] = "gw";
    params["enable_sms"] = false;
    Answer a = CallApi(api, method, params);
    EXPECT_EQ(a.code, SMS_ERR_LOCK_FAILED) << api << " " << method;
    EXPECT_TRUE(a.data.isNull());
    EXPECT_EQ(
        Logged(),
        std::vector<std::string>{"Failed to lock [/usr/orva/etc/orvasms.conf]"})
        << api << " " << method;
  }
  // writes is not cleared in the loop, so this one check covers the eight calls together.
  EXPECT_EQ(fake().writes, 0);
}

// The three methods without a result answer success with JSON null.
TEST_F(HandlerFrameTest, MethodsWithoutResultAnswerNull) {
  // Starts enabled, so the "set" call below is a real change from on to off.
  fake().stored.conf.enabled = 1;
  const std::vector<std::pair<const char*, Json::Value>> calls = {
      {kSmsApi, ParseJson(R"({"provider_id":"clickatell",
                              "phone_info":[{"prefix":"","code":"1","num":"5"}]})")},
      {kConfApi, ParseJson(R"({"enable_sms":false})")},
  };
  for (const auto& [api, params] : calls) {
    // The std::string around kSmsApi makes this a text comparison; two char pointers would be
    // compared by address.
    Answer a =
        CallApi(api, api == std::string(kSmsApi) ? "send_test" : "set", params);
    EXPECT_TRUE(a.ok()) << api << " " << a.code;
    EXPECT_TRUE(a.data.isNull()) << api;
  }
}

}  // namespace
