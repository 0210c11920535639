/*
 * Drives module handlers against the fake platform and checks what they leave behind. SetUp()
 * resets the one shared fake, a test may seed it with AddProvider(), and CallApi() runs a handler
 * on it and copies the response out. TearDown() then inspects the same fake for a held lock,
 * leaked records and malformed log lines, so every test of the fixture is checked for these.
 */
#include "tests/module/module_test_util.h"

#include <json/reader.h>
#include <re2/re2.h>
#include <string.h>
#include <syslog.h>

#include <memory>

#include "module/api_handlers.h"

const char kProviderApi[] = "ORVA.Core.Notification.SMS.Provider";
const char kConfApi[] = "ORVA.Core.Notification.SMS.Conf";
const char kSmsApi[] = "ORVA.Core.Notification.SMS";

Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value,
                            &errors))
      << errors << " in " << text;
  return value;
}

// The table ends at a row whose api is null. A missing row fails the test without stopping it, and
// the kUnset answer makes ok() false.
Answer CallApi(const char* api, const char* method, const Json::Value& params) {
  for (const ORVA_API_ENTRY* row = GetAPITable(); row->api != nullptr; ++row) {
    if (strcmp(row->api, api) == 0 && row->version == 1 &&
        strcmp(row->method, method) == 0) {
      ORVA::APIRequest request(params);
      ORVA::APIResponse response;
      row->handler(&request, &response);
      return {response.state(), response.error_code(), response.data()};
    }
  }
  ADD_FAILURE() << "no row for " << api << " " << method;
  return {ORVA::APIResponse::State::kUnset, 0, Json::Value()};
}

Json::Value GatewayParams(const std::string& name) {
  Json::Value params;
  params["provider_name"] = name;
  params["url"] = "http://sms.example.com/send?user=u&pass=p&api_id=42&to=1&text=t";
  params["template"] =
      "http://sms.example.com/send?user=@@USER@@&pass=@@PASS@@&api_id=42&"
      "to=@@PHONE@@&text=@@TEXT@@";
  params["sep_char"] = ",";
  return params;
}

void ModuleTest::SetUp() { fake().Reset(); }

void ModuleTest::TearDown() {
  EXPECT_EQ(fake().lock_fd, -1) << "lock still held";
  for (int n : fake().outstanding_at_unlock) {
    EXPECT_EQ(n, 0) << "records still held when the lock was released";
  }
  EXPECT_EQ(fake().Outstanding(), 0) << "records never freed";
  // FullMatch needs the whole line to fit, for example "a_b.cc:12 text"; since "." does not match
  // a newline, a message that spans two lines fails too.
  static const RE2 kLine(R"([a-z_]+\.cc:[0-9]+ .+)");
  for (const fake::LogLine& line : fake().logs) {
    EXPECT_EQ(line.priority, LOG_ERR) << line.text;
    EXPECT_TRUE(RE2::FullMatch(line.text, kLine)) << line.text;
  }
}

void ModuleTest::AddProvider(const std::string& name, const std::string& url,
                             const std::string& tpl) {
  fake::Provider p;
  p.name = name;
  p.url = url;
  p.tpl = tpl;
  p.sep_char = ",";
  p.https = tpl.compare(0, 5, "https") == 0 ? 1 : 0;
  p.port = p.https ? 443 : 80;
  fake().stored.providers.push_back(p);
}

std::vector<std::string> ModuleTest::Logged() const {
  return fake::Platform::Get().LogMessages();
}
