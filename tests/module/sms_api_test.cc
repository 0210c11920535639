// The gateway URL and template checks ("api"), the "=" count and the
// placeholder check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

// Has four "=" signs, the fewest allowed, and kTpl has the same number, so the pair passes and a
// test can spoil one side at a time.
const char kUrl[] = "http://gw.example.com/send?u=1&p=2&to=3&text=4";
const char kTpl[] =
    "http://gw.example.com/send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&text=@@TEXT@@";

// Drives the checks through CheckRequestParams with the single name "api", so the error code set
// there is tested along with the verdict.
class SmsApiTest : public ModuleTest {
 protected:
  // Runs the "api" check; returns the logged messages (empty on a pass).
  std::vector<std::string> Check(const Json::Value& url, const Json::Value& tpl,
                                 bool expect_pass) {
    fake().logs.clear();
    Json::Value params(Json::objectValue);
    // A null value leaves the parameter out of the request altogether, which is how a test asks
    // for a missing one.
    if (!url.isNull()) params["url"] = url;
    if (!tpl.isNull()) params["template"] = tpl;
    ORVA::APIRequest request(params);
    SMSNotifyWebAPI worker(&request);
    const char* names[] = {"api"};
    bool passed = worker.CheckRequestParams(names, 1);
    EXPECT_EQ(passed, expect_pass) << url << " / " << tpl;
    EXPECT_EQ(worker.GetErrCode(),
              passed ? SMS_ERR_UNSPECIFIED : SMS_ERR_BAD_PARAMETER);
    return Logged();
  }
};

// One text serves both parameters, so the log does not tell which of the two was at fault.
const char kBadUrl[] = "Bad parameter. \"url\" or \"template\"";

TEST_F(SmsApiTest, UrlShape) {
  struct {
    // A std::string, because the row with an appended NUL would lose that byte as a C string.
    std::string url;
    bool valid;
  } cases[] = {
      {kUrl, true},
      {"https://gw.example.com:8443/a/b?u=1&p=2&to=3&text=4", true},
      {"ftp://gw.example.com/send?u=1&p=2&to=3&text=4", false},
      {"HTTP://gw.example.com/send?u=1&p=2&to=3&text=4", false},
      {"http://gw.example.com/send", false},
      {"http://gw.example.com/send?novalue", false},
      {"see http://gw.example.com/send?u=1&p=2&to=3&text=4", false},
      {"http:///send?u=1&p=2&to=3&text=4", false},
      {kUrl + std::string(1, '\0'), false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> logged = Check(c.url, kTpl, c.valid);
    if (!c.valid) {
      EXPECT_EQ(logged, std::vector<std::string>{kBadUrl}) << c.url;
    }
    // The template is held to the same pattern: the same text with the
    // placeholders added as a fifth parameter.
    Check(kUrl + std::string("&x=1"),
          c.url + "&x=@@USER@@@@PASS@@@@PHONE@@@@TEXT@@", c.valid);
  }
}

TEST_F(SmsApiTest, MissingOrNonStringValues) {
  EXPECT_EQ(Check(Json::Value(), kTpl, false), std::vector<std::string>{kBadUrl});
  EXPECT_EQ(Check(kUrl, Json::Value(), false), std::vector<std::string>{kBadUrl});
  EXPECT_EQ(Check(kUrl, 5, false), std::vector<std::string>{kBadUrl});
}

// "&pad=" takes 5 characters and "&z=" takes 3, hence the subtractions. Each adds one "=", so both
// texts count five parameters and only their length is on trial.
TEST_F(SmsApiTest, LengthLimit) {
  std::string base = kUrl;
  std::string url500 = base + "&pad=" + std::string(500 - base.size() - 5, 'x');
  ASSERT_EQ(url500.size(), 500u);
  std::string tpl500 = std::string(kTpl) + "&z=" +
                       std::string(500 - std::string(kTpl).size() - 3, 'y');
  ASSERT_EQ(tpl500.size(), 500u);
  Check(url500, tpl500, true);
  // The extra character lengthens the last value to 501 bytes in total without changing the "="
  // count.
  EXPECT_EQ(Check(url500 + "x", tpl500, false), std::vector<std::string>{kBadUrl});
  EXPECT_EQ(Check(url500, tpl500 + "y", false), std::vector<std::string>{kBadUrl});
}

// Differing counts are reported before the range is tested. The row with three parameters packs
// two placeholders into one value, so that nothing but the count is wrong.
TEST_F(SmsApiTest, ParameterCounts) {
  EXPECT_EQ(Check(kUrl, std::string(kTpl) + "&x=1", false),
            std::vector<std::string>{
                "Parameters in SMS URL[4] and template[5] are not the same."});
  EXPECT_EQ(Check("http://g.example/s?a=1&b=2&c=3",
                  "http://g.example/s?a=@@USER@@@@PASS@@&b=@@PHONE@@&c=@@TEXT@@",
                  false),
            std::vector<std::string>{
                "Parameters[3] in SMS URL should be between [4 ~ 10]."});
  std::string url11 = kUrl, tpl11 = kTpl;
  // Four parameters plus seven make 11, one too many; the second loop adds six and reaches the
  // permitted 10. Repeated names count each time.
  for (int i = 0; i < 7; ++i) {
    url11 += "&k=v";
    tpl11 += "&k=v";
  }
  EXPECT_EQ(Check(url11, tpl11, false),
            std::vector<std::string>{
                "Parameters[11] in SMS URL should be between [4 ~ 10]."});
  std::string url10 = kUrl, tpl10 = kTpl;
  for (int i = 0; i < 6; ++i) {
    url10 += "&k=v";
    tpl10 += "&k=v";
  }
  Check(url10, tpl10, true);
}

// The search starts at the second character, so "==" gives 1 and a lone "=" gives 0.
TEST_F(SmsApiTest, CountSMSAPIParams) {
  ORVA::APIRequest request{Json::Value()};
  SMSNotifyWebAPI worker(&request);
  struct {
    std::string text;
    int count;
  } cases[] = {
      {"", 0}, {"=", 0}, {"==", 1}, {"a=b", 1},
      {"http://h/p?a=b=c&d=e", 3},  // an "=" inside a value counts too
      {"=a=b", 1},                  // except one that opens the text
  };
  // The loop variable is not const because the method takes a non-const std::string reference.
  for (auto& c : cases) EXPECT_EQ(worker.CountSMSAPIParams(c.text), c.count) << c.text;
}

// Order and repetition of the placeholders do not matter, but their case does: "@@user@@" does not
// count. Where both user and password are missing, only the first in the checking order,
// "@@USER@@", is logged.
TEST_F(SmsApiTest, Placeholders) {
  // Supplies the first of four "=" signs; each row adds three more, so the count tests pass and
  // the placeholder check is reached.
  const std::string base = "http://gw.example.com/s?a=";
  struct {
    std::string tpl;
    const char* missing;
  } cases[] = {
      {base + "@@TEXT@@&b=@@PHONE@@&c=@@PASS@@&d=@@USER@@", nullptr},
      {base + "@@USER@@@@USER@@&b=@@PASS@@&c=@@PHONE@@&d=@@TEXT@@", nullptr},
      {base + "@@USER@@&b=@@PASS@@&c=@@PHONE@@&d=x", "@@TEXT@@"},
      {base + "x&b=y&c=@@PHONE@@&d=@@TEXT@@", "@@USER@@"},
      {base + "@@user@@&b=@@PASS@@&c=@@PHONE@@&d=@@TEXT@@", "@@USER@@"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> logged =
        Check("http://gw.example.com/s?a=1&b=2&c=3&d=4", c.tpl, c.missing == nullptr);
    if (c.missing != nullptr) {
      EXPECT_EQ(logged, std::vector<std::string>{
                            "Lack of necessary parameter: [" +
                            std::string(c.missing) + "]."})
          << c.tpl;
    }
  }
}

}  // namespace
