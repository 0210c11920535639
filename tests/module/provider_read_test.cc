// Provider "list" and "get", and the API id shown for a gateway.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "module/sms_notify_webapi.h"
#include "tests/module/module_test_util.h"

namespace {

const char kTpl[] = "http://b.example/s?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@";

class ProviderReadTest : public ModuleTest {};

TEST_F(ProviderReadTest, GetAnswersTheFourMembers) {
  // The new gateway lands behind the built-in one that Reset() leaves in the store, so "get" has
  // to pick by name, not take the first.
  AddProvider("second", "http://b.example/s?api_id=77&x=1", kTpl);
  Answer a = CallApi(kProviderApi, "get", ParseJson(R"({"provider_id":"second"})"));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.data, ParseJson(R"({"provider_id":"second","provider_name":"second",
      "url":"http://b.example/s?api_id=77&x=1","template":")" +
                              std::string(kTpl) + "\"}"));
  // The lock must be the first platform call, before anything is read, and "get" takes it in read
  // mode.
  EXPECT_EQ(fake().calls.front(), "LockFile:r:/usr/orva/etc/orvasms.conf");
}

TEST_F(ProviderReadTest, GetTreatsTheBuiltInGatewayLikeAnyOther) {
  Answer a = CallApi(kProviderApi, "get", ParseJson(R"({"provider_id":"clickatell"})"));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.data["provider_id"], "clickatell");
  EXPECT_EQ(a.data["provider_name"], "clickatell");
}

// The name is well formed, so it passes validation and the failure comes from the library, whose
// error code and source position end the message.
TEST_F(ProviderReadTest, GetOfUnknownProvider) {
  Answer a = CallApi(kProviderApi, "get", ParseJson(R"({"provider_id":"nope"})"));
  EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED);
  EXPECT_EQ(Logged(), std::vector<std::string>{
                          "Failed to load sms configuration![0x0BAD fake_platform.cc:77]"});
}

TEST_F(ProviderReadTest, GetValidatesBeforeLocking) {
  Answer a = CallApi(kProviderApi, "get", ParseJson(R"({"provider_id":"orvasms"})"));
  EXPECT_EQ(a.code, SMS_ERR_BAD_PARAMETER);
  // No LockFile call is recorded, so validation came first. The unlock still runs, with -1 as the
  // descriptor because no lock was obtained.
  EXPECT_EQ(fake().calls, std::vector<std::string>{"UnlockFile:-1"});
}

TEST_F(ProviderReadTest, ListAnswersEveryProviderInOrderWithApiIds) {
  AddProvider("second", "http://b.example/s?api_id=77&x=1", kTpl);
  AddProvider("third", "http://c.example/s?x=1", kTpl);
  Answer a = CallApi(kProviderApi, "list", Json::Value());
  ASSERT_TRUE(a.ok());
  const Json::Value& info = a.data["provider_info"];
  ASSERT_EQ(a.data.size(), 1u);
  ASSERT_EQ(info.size(), 3u);
  std::vector<std::string> names, ids;
  for (const Json::Value& entry : info) {
    // JsonCpp returns member names sorted, so the expected list is alphabetical whatever order the
    // module adds them in. It also pins that "url" is not part of a list entry.
    EXPECT_EQ(entry.getMemberNames(),
              (std::vector<std::string>{"api_id", "provider_id", "provider_name",
                                        "template"}));
    EXPECT_EQ(entry["provider_id"], entry["provider_name"]);
    names.push_back(entry["provider_id"].asString());
    ids.push_back(entry["api_id"].asString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"clickatell", "second", "third"}));
  // The third url has no "api_id=", so its entry carries an empty string; the member itself is
  // still present.
  EXPECT_EQ(ids, (std::vector<std::string>{"1234567", "77", ""}));
  EXPECT_EQ(info[1]["template"], kTpl);
}

TEST_F(ProviderReadTest, ListOfNoProvidersIsNull) {
  // This drops the built-in gateway as well. The answer is then a null value, not an object with
  // an empty "provider_info" array.
  fake().stored.providers.clear();
  Answer a = CallApi(kProviderApi, "list", Json::Value());
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a.data.isNull());
}

TEST_F(ProviderReadTest, ListFailures) {
  struct {
    const char* op;
    const char* logged;
  } cases[] = {
      {"ProviderEnum", "ORVASmsProviderEnum failed![0x0BAD fake_platform.cc:77]"},
      {"ProviderGet", "Failed to load sms configuration![0x0BAD fake_platform.cc:77]"},
      // The providers are readable but the settings are not.
      {"ConfGet", "Failed to load sms configuration![0x0BAD fake_platform.cc:77]"},
  };
  // Each case starts from a reset fake and repeats the record and lock checks inside the loop,
  // because TearDown() sees only what the last case left.
  for (const auto& c : cases) {
    fake().Reset();
    fake().Fail(c.op);
    Answer a = CallApi(kProviderApi, "list", Json::Value());
    EXPECT_EQ(a.code, SMS_ERR_OPERATION_FAILED) << c.op;
    EXPECT_TRUE(a.data.isNull()) << c.op;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged}) << c.op;
    EXPECT_EQ(fake().Outstanding(), 0) << c.op;
    EXPECT_EQ(fake().lock_fd, -1) << c.op;
  }
}

// Calls FindApiId() on a worker directly, so the result can be checked apart from the "list"
// answer that carries it.
class FindApiIdTest : public ModuleTest {
 protected:
  // The id FindApiId shows for a provider with this url, under this user.
  std::string Shown(const std::string& url, const std::string& user) {
    // Shown() is called repeatedly within a test; clearing first leaves "gw" as the only provider,
    // with the url of this call.
    fake().stored.providers.clear();
    AddProvider("gw", url, kTpl);
    fake().stored.conf.user = user;
    ORVA::APIRequest request{Json::Value()};
    SMSNotifyWebAPI worker(&request);
    char buffer[SMS_API_ID_BUFFER_SIZE];
    // FindApiId() can return 0 without writing to the buffer, so it is zeroed to read as an empty
    // string in that case.
    memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(worker.FindApiId("gw", buffer, sizeof(buffer)), 0) << url;
    EXPECT_TRUE(Logged().empty()) << url;
    return buffer;
  }
};

TEST_F(FindApiIdTest, WhereTheIdStands) {
  // One digit more than is shown: the last case expects the first 63 of the 64 digits, so a long
  // id is cut, not refused. The other cases show that "api_id=" counts only after "?" or "&", in
  // lower case, and that the value ends at the next "&" or at the end of the url.
  const std::string id64(64, '7');
  struct {
    std::string url;
    std::string id;
  } cases[] = {
      {"http://h/s?api_id=42&to=1", "42"},
      {"http://h/s?to=1&api_id=42", "42"},
      {"http://h/s?to=1&api_id=42&x=2", "42"},
      {"http://h/s?to=1&api_id=&x=2", ""},
      {"http://h/s?to=1&api_id=", ""},
      // The first "api_id=" decides, even when a later one is well placed.
      {"http://h/s?myapi_id=9&api_id=42", ""},
      {"api_id=42", ""},
      {"http://h/s?to=1", ""},
      {"http://h/s?API_ID=42", ""},
      {"http://h/s?api_id=" + id64, id64.substr(0, 63)},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.url, "someone"), c.id) << c.url;
}

// The id is hidden by returning an empty string with success and no log line, as Shown() checks.
// An empty user counts as any other user, and an ordinary id is shown whoever the user is.
TEST_F(FindApiIdTest, ReservedIdShownOnlyToReservedUser) {
  const std::string reserved = std::string("http://h/s?api_id=") + RESERVED_API_ID;
  EXPECT_EQ(Shown(reserved, RESERVED_API_USER), RESERVED_API_ID);
  EXPECT_EQ(Shown(reserved, "someone"), "");
  EXPECT_EQ(Shown(reserved, ""), "");
  EXPECT_EQ(Shown("http://h/s?api_id=1234567", "someone"), "1234567");
}

TEST_F(FindApiIdTest, BadArgumentsAndMissingProvider) {
  ORVA::APIRequest request{Json::Value()};
  char buffer[8] = "keep";
  {
    SMSNotifyWebAPI worker(&request);
    EXPECT_EQ(worker.FindApiId(nullptr, buffer, 8), -1);
    EXPECT_EQ(worker.FindApiId("gw", nullptr, 8), -1);
    EXPECT_EQ(worker.FindApiId("gw", buffer, 0), -1);
    EXPECT_EQ(worker.GetErrCode(), SMS_ERR_BAD_PARAMETER);
    // Each of the three calls logs its own line, even though they share one worker.
    EXPECT_EQ(Logged(), std::vector<std::string>(3, "Failed to find APIID."));
  }
  // Settings that name a gateway that is gone still read: nothing to show.
  fake().logs.clear();
  SMSNotifyWebAPI worker(&request);
  EXPECT_EQ(worker.FindApiId("gone", buffer, 8), 0);
  // A missing provider gives 0 and leaves the buffer as it was, so a caller must initialise it
  // before the call.
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(Logged().empty());
}

}  // namespace
