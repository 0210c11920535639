// The "phone_info" check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// Builds the worker directly and runs the one named check, so no table row, handler or lock is
// involved.
class PhoneInfoTest : public ModuleTest {
 protected:
  // nullptr expects a pass; otherwise the one message logged.
  void Expect(const std::string& phoneInfo, const char* failure) {
    // Expect() runs many times in one test, and the comparison below wants exactly one message, so
    // those of earlier calls must go.
    fake().logs.clear();
    // An empty argument leaves the member out altogether, while "null" sends it with a null value;
    // Shape covers both.
    Json::Value params = ParseJson(
        phoneInfo.empty() ? "{}" : "{\"phone_info\":" + phoneInfo + "}");
    ORVA::APIRequest request(params);
    SMSNotifyWebAPI worker(&request);
    const char* names[] = {"phone_info"};
    bool passed = worker.CheckRequestParams(names, 1);
    if (failure == nullptr) {
      EXPECT_TRUE(passed) << phoneInfo << ::testing::PrintToString(Logged());
    } else {
      EXPECT_FALSE(passed) << phoneInfo;
      EXPECT_EQ(Logged(), std::vector<std::string>{failure}) << phoneInfo;
      EXPECT_EQ(worker.GetErrCode(), SMS_ERR_BAD_PARAMETER);
    }
  }
};

const char kOk[] = R"({"prefix":"+","code":"33","num":"612345678"})";
const char kArray[] = "Bad parameter. [phone_info]";
const char kPhone1[] = "Bad parameter. {phone1}";
const char kPhone2[] = "Bad parameter. {phone2}";
const char kPrefix[] = "Bad parameter. \"prefix\"";

std::string One(const std::string& phone) { return "[" + phone + "]"; }
// The first phone is valid here, so a failure can only come from the second.
std::string Two(const std::string& second) {
  return std::string("[") + kOk + "," + second + "]";
}
std::string Phone(const std::string& prefix, const std::string& code,
                  const std::string& num) {
  return R"({"prefix":")" + prefix + R"(","code":")" + code +
         R"(","num":")" + num + R"("})";
}

TEST_F(PhoneInfoTest, Shape) {
  Expect("", kArray);
  Expect(R"("+33612")", kArray);
  Expect(kOk, kArray);
  Expect("null", kArray);
  Expect("[]", kPhone1);
  Expect("[null]", kPhone1);
  Expect(R"(["x"])", kPhone1);
  // Here "num" is absent; the next case has all three members, but "code" is a number instead of a
  // string.
  Expect(One(R"({"prefix":"","code":"33"})"), kPhone1);
  Expect(One(R"({"prefix":"","code":33,"num":"1"})"), kPhone1);
  Expect(One(kOk), nullptr);
  Expect(Two(R"(7)"), kPhone2);
  Expect(Two(R"({"prefix":"","code":""})"), kPhone2);
  // A third element of any shape is not looked at.
  Expect(std::string("[") + kOk + "," + kOk + ",42]", nullptr);
}

TEST_F(PhoneInfoTest, PrimaryPhone) {
  Expect(One(Phone("", "1", "5")), nullptr);
  Expect(One(Phone("00", "1", "5")), kPrefix);
  // These are the upper limits: 8 digits of code and 30 of number pass, 9 or 31 fail.
  Expect(One(Phone("+", std::string(8, '1'), std::string(30, '2'))), nullptr);
  Expect(One(Phone("+", std::string(9, '1'), "5")), kPhone1);
  Expect(One(Phone("+", "1", std::string(31, '2'))), kPhone1);
  for (const char* bad : {"3a", "3 3", "+33", ""}) {
    Expect(One(Phone("+", bad, "5")), kPhone1);
    Expect(One(Phone("+", "33", bad)), kPhone1);
  }
  Expect(One(Phone("+", "3\\u00003", "5")), kPhone1);
}

TEST_F(PhoneInfoTest, SecondaryPhone) {
  // With an empty prefix, the code, the number or both may be empty. With "+" both must be filled,
  // as the two kPhone2 cases after the full "+" phone show.
  Expect(Two(Phone("", "", "")), nullptr);
  Expect(Two(Phone("", "44", "")), nullptr);
  Expect(Two(Phone("", "", "7")), nullptr);
  Expect(Two(Phone("+", "44", "7700")), nullptr);
  Expect(Two(Phone("+", "44", "")), kPhone2);
  Expect(Two(Phone("+", "", "7700")), kPhone2);
  Expect(Two(Phone("-", "44", "7700")), kPrefix);
  // An empty prefix lifts only the need for digits: the limits of 8 and 30 and the digits-only
  // rule still hold.
  Expect(Two(Phone("", std::string(9, '4'), "")), kPhone2);
  Expect(Two(Phone("", "", std::string(31, '7'))), kPhone2);
  Expect(Two(Phone("", "4x", "")), kPhone2);
}

}  // namespace
