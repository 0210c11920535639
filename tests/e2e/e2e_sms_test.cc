// What an administrator does, end to end: the real host and SMS module over
// HTTP, and a gateway of the test's own that receives the test message.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>

#include "host_process.h"
#include "test_gateway.h"

namespace orva_test {
namespace {

constexpr char kProvider[] = "ORVA.Core.Notification.SMS.Provider";
constexpr char kConf[] = "ORVA.Core.Notification.SMS.Conf";
constexpr char kSms[] = "ORVA.Core.Notification.SMS";
// Characters that need percent-encoding, so the gateway sees them decoded
// back only when every layer encoded them right.
constexpr char kPassword[] = "Pw&=+ %9/#Secret";
constexpr char kUser[] = "admin acct+1";
constexpr char kApiId[] = "7654321";

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

Json::Value Phone(const char* prefix, const char* code, const char* num) {
  Json::Value phone;
  phone["prefix"] = prefix;
  phone["code"] = code;
  phone["num"] = num;
  return phone;
}

class SmsEndToEndTest : public ::testing::Test {
 protected:
  void StartHost() {
    host_ = std::make_unique<HostProcess>();
    ASSERT_TRUE(host_->Start({"--root", root_.path(), "--module", SMS_MODULE}))
        << host_->error() << host_->stderr_text();
    client_ = MakeClient(host_->port());
  }

  void StopHost() {
    stderr_seen_ += host_->stderr_text();
    host_->Stop();
    stderr_seen_ += host_->stderr_text();
  }

  // Calls a method; expects HTTP 200 and "success" true; returns "data".
  Json::Value Ok(const char* api, const char* method,
                 const Json::Value& params = Json::Value()) {
    auto res = CallJson(*client_, host_->token(), api, method, params);
    if (!res) {
      ADD_FAILURE() << method << ": " << httplib::to_string(res.error());
      return Json::Value();
    }
    answers_ += res->body;
    Json::Value body = ParseBody(res->body);
    EXPECT_EQ(res->status, 200) << api << " " << method << ": " << res->body;
    EXPECT_TRUE(body["success"].asBool())
        << api << " " << method << ": " << res->body;
    return body["data"];
  }

  Json::Value Gateway(const char* name) const {
    std::string base =
        "http://127.0.0.1:" + std::to_string(gateway_.port()) + "/send?user=";
    Json::Value params;
    params["provider_name"] = name;
    params["url"] = base + "u&password=p&api_id=1&to=1&text=hello";
    params["template"] = base +
                         "@@USER@@&password=@@PASS@@&api_id=1&to=@@PHONE@@"
                         "&text=@@TEXT@@";
    params["sep_char"] = ",";
    return params;
  }

  std::vector<std::string> ProviderIds() {
    std::vector<std::string> ids;
    Json::Value list = Ok(kProvider, "list");
    for (const Json::Value& entry : list["provider_info"]) {
      EXPECT_EQ(entry["provider_id"], entry["provider_name"]);
      EXPECT_FALSE(entry.isMember("url"));
      ids.push_back(entry["provider_id"].asString());
    }
    return ids;
  }

  TempDir root_;
  TestGateway gateway_;
  std::unique_ptr<HostProcess> host_;
  std::unique_ptr<httplib::Client> client_;
  std::string answers_;      // every response body
  std::string stderr_seen_;  // the host's standard error, all runs
};

TEST_F(SmsEndToEndTest, AdministratorSetsUpAndTestsAGateway) {
  StartHost();
  // A fresh root has the built-in gateway.
  std::vector<std::string> ids = ProviderIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "clickatell"), ids.end());

  // Add a gateway that points at the test's own, and read it back.
  Json::Value gateway = Gateway("testgw");
  EXPECT_EQ(Compact(Ok(kProvider, "create", gateway)),
            R"({"provider_id":"testgw"})");
  Json::Value id;
  id["provider_id"] = "testgw";
  Json::Value stored = Ok(kProvider, "get", id);
  EXPECT_EQ(stored["provider_name"], "testgw");
  EXPECT_EQ(stored["url"], gateway["url"]);
  EXPECT_EQ(stored["template"], gateway["template"]);

  // Enable SMS with it: API id, account, two phones.
  Json::Value phones(Json::arrayValue);
  phones.append(Phone("+", "33", "612345678"));
  phones.append(Phone("", "1", "5551234"));
  Json::Value conf;
  conf["enable_sms"] = true;
  conf["provider_name"] = "testgw";
  conf["api_id"] = kApiId;
  conf["user"] = kUser;
  conf["passwd"] = kPassword;
  conf["msg_interval"] = 60;
  conf["phone_info"] = phones;
  EXPECT_TRUE(Ok(kConf, "set", conf).isNull());

  Json::Value settings = Ok(kConf, "get");
  EXPECT_EQ(settings["enable_sms"], true);
  EXPECT_EQ(settings["provider_name"], "testgw");
  EXPECT_EQ(settings["api_id"], kApiId);
  EXPECT_EQ(settings["user"], kUser);
  EXPECT_EQ(settings["msg_interval"], 60);
  EXPECT_EQ(settings["phone_info"], phones);
  EXPECT_EQ(settings.getMemberNames().size(), 6u) << Compact(settings);

  // Send a test with the stored account: one GET per number.
  Json::Value test;
  test["provider_id"] = "testgw";
  test["phone_info"] = phones;
  EXPECT_TRUE(Ok(kSms, "send_test", test).isNull());
  std::vector<GatewayRequest> got = gateway_.WaitFor(2, 10000);
  ASSERT_EQ(got.size(), 2u);
  std::vector<std::string> numbers;
  for (const GatewayRequest& request : got) {
    EXPECT_EQ(request.path, "/send");
    EXPECT_EQ(request.Param("user"), kUser);
    EXPECT_EQ(request.Param("password"), kPassword);
    EXPECT_EQ(request.Param("api_id"), kApiId);
    EXPECT_NE(request.Param("text"), "");
    EXPECT_NE(request.Param("text"), "<absent>");
    numbers.push_back(request.Param("to"));
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"+33612345678", "15551234"}));

  // Rename the gateway: the settings follow, still enabled.
  Json::Value rename = Gateway("testgw2");
  rename["provider_id"] = "testgw";
  EXPECT_EQ(Compact(Ok(kProvider, "set", rename)),
            R"({"provider_id":"testgw2"})");
  settings = Ok(kConf, "get");
  EXPECT_EQ(settings["provider_name"], "testgw2");
  EXPECT_EQ(settings["enable_sms"], true);

  // Delete it: back to the built-in gateway, notification off.
  id["provider_id"] = "testgw2";
  EXPECT_TRUE(Ok(kProvider, "delete", id).isNull());
  settings = Ok(kConf, "get");
  EXPECT_EQ(settings["provider_name"], "clickatell");
  EXPECT_EQ(settings["enable_sms"], false);
  EXPECT_EQ(settings["user"], kUser);
  EXPECT_EQ(settings["phone_info"], phones);
  ids = ProviderIds();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "testgw2"), ids.end());

  // An unknown method of a known API.
  auto unknown = CallJson(*client_, host_->token(), kProvider, "rename");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  // Restart: everything persisted.
  std::string before = Compact(settings);
  StopHost();
  StartHost();
  EXPECT_EQ(Compact(Ok(kConf, "get")), before);
  EXPECT_EQ(ProviderIds(), ids);
  StopHost();

  // The password is in no answer, no line of standard error, and nowhere
  // in the clear on disk.
  EXPECT_EQ(answers_.find(kPassword), std::string::npos) << answers_;
  EXPECT_EQ(answers_.find("passwd"), std::string::npos) << answers_;
  EXPECT_EQ(stderr_seen_.find(kPassword), std::string::npos) << stderr_seen_;
  std::vector<std::string> files = ListFiles(root_.path());
  EXPECT_FALSE(files.empty());
  for (const std::string& file : files) {
    EXPECT_EQ(ReadFile(file).find(kPassword), std::string::npos) << file;
  }
}

TEST_F(SmsEndToEndTest, QueryParametersAreTypedForTheModule) {
  StartHost();
  auto get = [&](const std::string& query) {
    auto res = client_->Get(
        ("/webapi/entry.cgi?api=ORVA.Core.Notification.SMS.Provider"
         "&version=1&method=get&" +
         query)
            .c_str(),
        Bearer(host_->token()));
    return res ? ParseBody(res->body) : Json::Value();
  };
  // A bare word is a string; a number is a number, which the validator
  // refuses for "provider_id" (4631); a quoted number is a string again.
  EXPECT_EQ(get("provider_id=clickatell")["data"]["provider_id"], "clickatell");
  EXPECT_EQ(get("provider_id=12")["error"]["code"], 4631);
  EXPECT_EQ(get("provider_id=%2212%22")["error"]["code"], 4632);  // no such
}

}  // namespace
}  // namespace orva_test
