// The table the framework reads, and the handler frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/api_handlers.h"
#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

TEST(ApiTableTest, RowsInOrderThenAllZeroRow) {
  struct Row {
    std::string api;
    int version;
    std::string method;
    ORVA_API_HANDLER handler;
  };
  const std::vector<Row> expected = {
      {kProviderApi, 1, "list", ProviderList_v1},
      {kProviderApi, 1, "get", ProviderGet_v1},
      {kProviderApi, 1, "set", ProviderSet_v1},
      {kProviderApi, 1, "create", ProviderCreate_v1},
      {kProviderApi, 1, "delete", ProviderDelete_v1},
  };
  const ORVA_API_ENTRY* table = GetAPITable();
  ASSERT_EQ(table, gTable);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(table[i].api, nullptr) << "row " << i;
    EXPECT_EQ(table[i].api, expected[i].api) << "row " << i;
    EXPECT_EQ(table[i].version, expected[i].version) << "row " << i;
    EXPECT_EQ(table[i].method, expected[i].method) << "row " << i;
    EXPECT_EQ(table[i].handler, expected[i].handler) << "row " << i;
  }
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
  AddProvider("second", "http://b.example/s?api_id=1", "http://b.example/s?t=@@TEXT@@");
  fake().FailAt(4);  // LockFile, ProviderEnum, ProviderGet, then ConfGet
  Answer a = CallApi(kProviderApi, "list", Json::Value());
  ASSERT_TRUE(fake().fired());
  EXPECT_EQ(a.state, ORVA::APIResponse::State::kError);
  EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED);
  EXPECT_TRUE(a.data.isNull());
}

TEST_F(HandlerFrameTest, LockFailureAnswersLockCodeForEveryMethod) {
  fake().Fail("LockFile");
  for (const char* method : {"list", "get", "set", "create", "delete"}) {
    fake().logs.clear();
    Json::Value params = GatewayParams("gw");
    params["provider_id"] = "gw";
    Answer a = CallApi(kProviderApi, method, params);
    EXPECT_EQ(a.code, SMS_ERR_LOCK_FAILED) << method;
    EXPECT_EQ(Logged(), std::vector<std::string>{
                            "Failed to lock [/usr/orva/etc/orvasms.conf]"})
        << method;
  }
  EXPECT_EQ(fake().writes, 0);
}

}  // namespace
