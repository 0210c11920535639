// The request validator: each validator name against a table of requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// The two texts are plain pointers. A row that uses c_str() needs its std::string to live until
// Run returns, which is why the tests below keep such strings in named locals.
struct Case {
  std::vector<const char*> names;
  const char* params;  // JSON object
  const char* failure;  // logged message, or nullptr when the check passes
};

// Every row gets its own request and worker, so the error code starts unset each time. The log
// belongs to the fixture and is cleared between rows.
class ValidatorTest : public ModuleTest {
 protected:
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      fake().logs.clear();
      ORVA::APIRequest request(ParseJson(c.params));
      SMSNotifyWebAPI worker(&request);
      // CheckRequestParams takes a const char**, which the const row cannot supply, so the list is
      // copied. An empty list is passed with count 0.
      std::vector<const char*> names = c.names;
      bool passed = worker.CheckRequestParams(names.data(),
                                              static_cast<int>(names.size()));
      if (c.failure == nullptr) {
        EXPECT_TRUE(passed) << c.params << " logged "
                            << ::testing::PrintToString(Logged());
        // A check that passes must also be silent.
        EXPECT_TRUE(Logged().empty()) << c.params;
        EXPECT_EQ(worker.GetErrCode(), SMS_ERR_UNSPECIFIED) << c.params;
      } else {
        EXPECT_FALSE(passed) << c.params;
        // Comparing the whole list also catches a second line logged for the same failure.
        EXPECT_EQ(Logged(), std::vector<std::string>{c.failure}) << c.params;
        EXPECT_EQ(worker.GetErrCode(), SMS_ERR_BAD_PARAMETER) << c.params;
      }
    }
  }
};

// 32 bytes is the longest provider or user name accepted and 33 is the first length refused.
const std::string k32(32, 'a');
const std::string k33(33, 'a');

// The reserved name is compared byte for byte, so "orvasms" is refused while "OrvaSMS" passes. A
// missing, null or numeric value fails with the same message as a bad text.
TEST_F(ValidatorTest, ProviderIdAndName) {
  const std::string id32 = R"({"provider_id":")" + k32 + R"("})";
  const std::string id33 = R"({"provider_id":")" + k33 + R"("})";
  Run({
      {{"provider_id"}, id32.c_str(), nullptr},
      {{"provider_id"}, id33.c_str(), "Bad parameter. \"provider_id\""},
      {{"provider_id"}, R"({"provider_id":""})", "Bad parameter. \"provider_id\""},
      {{"provider_id"}, R"({"provider_id":"orvasms"})", "Bad parameter. \"provider_id\""},
      {{"provider_id"}, R"({"provider_id":"OrvaSMS"})", nullptr},
      {{"provider_id"}, R"({"provider_id":7})", "Bad parameter. \"provider_id\""},
      {{"provider_id"}, R"({"provider_id":null})", "Bad parameter. \"provider_id\""},
      {{"provider_id"}, R"({})", "Bad parameter. \"provider_id\""},
      {{"provider_name"}, R"({"provider_name":"my-gw"})", nullptr},
      {{"provider_name"}, R"({"provider_name":"orvasms"})", "Bad parameter. \"provider_name\""},
      {{"provider_name"}, R"({"provider_id":"x"})", "Bad parameter. \"provider_name\""},
  });
}

// A NUL byte would cut the text short once it is passed on as a C string,
// so "clickatell\u0000x" would act on the built-in gateway.
TEST_F(ValidatorTest, RefusesNulBytesInEveryCheckedText) {
  Run({
      {{"provider_id"}, R"({"provider_id":"clickatell\u0000x"})", "Bad parameter. \"provider_id\""},
      {{"provider_name"}, R"({"provider_name":"gw\u0000"})", "Bad parameter. \"provider_name\""},
      {{"api_id"}, R"({"api_id":"12\u00003"})", "Bad parameter. \"api_id\""},
      {{"auth"}, R"({"user":"a\u0000b","passwd":"p"})", "Bad parameter. {auth}"},
      {{"auth"}, R"({"user":"a","passwd":"p\u0000"})", "Bad parameter. {auth}"},
      {{"sep_char"}, R"({"sep_char":"\u0000"})", "Bad parameter. \"sep_char\""},
  });
}

// Leaving the parameter out is fine, but once present it must be a string of 1 to 64 bytes. An
// empty string is therefore not the same as none, and the number 1234567 is refused although its
// digits would fit.
TEST_F(ValidatorTest, ApiIdIsOptional) {
  const std::string id64 = R"({"api_id":")" + std::string(64, '9') + R"("})";
  const std::string id65 = R"({"api_id":")" + std::string(65, '9') + R"("})";
  Run({
      {{"api_id"}, R"({})", nullptr},
      {{"api_id"}, id64.c_str(), nullptr},
      {{"api_id"}, id65.c_str(), "Bad parameter. \"api_id\""},
      {{"api_id"}, R"({"api_id":""})", "Bad parameter. \"api_id\""},
      {{"api_id"}, R"({"api_id":1234567})", "Bad parameter. \"api_id\""},
  });
}

// Without "user" the check passes whatever "passwd" holds, even the number 7. With "user", both
// must be non-empty strings, up to 32 and 128 bytes.
TEST_F(ValidatorTest, Auth) {
  const std::string pass128 =
      R"({"user":"u","passwd":")" + std::string(128, 'p') + R"("})";
  const std::string pass129 =
      R"({"user":"u","passwd":")" + std::string(129, 'p') + R"("})";
  const std::string user33 = R"({"user":")" + k33 + R"(","passwd":"p"})";
  Run({
      {{"auth"}, R"({})", nullptr},
      {{"auth"}, R"({"passwd":7})", nullptr},
      {{"auth"}, R"({"user":"u","passwd":"p"})", nullptr},
      {{"auth"}, pass128.c_str(), nullptr},
      {{"auth"}, pass129.c_str(), "Bad parameter. {auth}"},
      {{"auth"}, user33.c_str(), "Bad parameter. {auth}"},
      {{"auth"}, R"({"user":"u"})", "Bad parameter. {auth}"},
      {{"auth"}, R"({"user":"","passwd":"p"})", "Bad parameter. {auth}"},
      {{"auth"}, R"({"user":"u","passwd":""})", "Bad parameter. {auth}"},
      {{"auth"}, R"({"user":1,"passwd":"p"})", "Bad parameter. {auth}"},
  });
}

// 0 and 10000 are both allowed. 4294967296 is 2^32, which would become 0 if cut to 32 bits, so
// this row makes sure the value is refused and not shortened into range.
TEST_F(ValidatorTest, MsgInterval) {
  Run({
      {{"msg_interval"}, R"({"msg_interval":0})", nullptr},
      {{"msg_interval"}, R"({"msg_interval":10000})", nullptr},
      {{"msg_interval"}, R"({"msg_interval":-1})", "Bad parameter. msg_interval"},
      {{"msg_interval"}, R"({"msg_interval":10001})", "Bad parameter. msg_interval"},
      {{"msg_interval"}, R"({"msg_interval":4294967296})", "Bad parameter. msg_interval"},
      {{"msg_interval"}, R"({"msg_interval":"60"})", "Bad parameter. msg_interval"},
      {{"msg_interval"}, R"({"msg_interval":60.5})", "Bad parameter. msg_interval"},
      {{"msg_interval"}, R"({})", "Bad parameter. msg_interval"},
  });
}

// The limit is one byte, not one character: "é" takes two bytes in UTF-8 and is refused.
TEST_F(ValidatorTest, SepChar) {
  Run({
      {{"sep_char"}, R"({"sep_char":","})", nullptr},
      {{"sep_char"}, R"({"sep_char":""})", "Bad parameter. \"sep_char\""},
      {{"sep_char"}, R"({"sep_char":",,"})", "Bad parameter. \"sep_char\""},
      {{"sep_char"}, R"({"sep_char":"é"})", "Bad parameter. \"sep_char\""},
      {{"sep_char"}, R"({"sep_char":44})", "Bad parameter. \"sep_char\""},
  });
}

// In the first row all three checks would fail, yet only the first may log. "user" is a request
// parameter but no validator name, so it is unknown here; an empty list passes, and a repeated
// name is simply checked twice.
TEST_F(ValidatorTest, FrameStopsAtFirstFailureAndKnowsItsNames) {
  Run({
      // Only the first failure is looked at and logged.
      {{"provider_name", "api", "sep_char"}, R"({"provider_name":"","sep_char":""})",
       "Bad parameter. \"provider_name\""},
      {{"user"}, R"({"user":"u"})", "Unknown parameter."},
      {{}, R"({})", nullptr},
      {{"api_id", "api_id"}, R"({"api_id":"1"})", nullptr},
  });
}

}  // namespace
