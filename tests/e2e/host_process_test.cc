// The host as a process, with a test module whose handlers misbehave on
// purpose: authentication, Host check, request typing, answers, limits,
// files, start and stop.
#include "host_process.h"

#include <gtest/gtest.h>
#include <json/writer.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace orva_test {
namespace {

constexpr char kEntry[] = "/webapi/entry.cgi";

// With an empty indentation JsonCpp writes the value on one line without spaces, and it keeps
// object keys sorted. An expected string must therefore list its keys in alphabetical order,
// whatever order the host sent them in.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// Gives each test its own directory, host process and client. SetUp only prepares the files. A
// test calls StartHost itself, because the arguments differ and some tests start no shared host at
// all. Query and client_ can be used only after StartHost.
class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web_ = dir_.path() + "/web";
    ASSERT_EQ(mkdir(web_.c_str(), 0755), 0);
    // The temporary stream is closed at the end of the statement, so the page is fully on disk
    // before a host starts.
    std::ofstream(web_ + "/index.html") << "<!doctype html><title>t</title>";
    // This file lies beside the web root, not in it, so it can be reached from there only by
    // climbing one directory up.
    std::ofstream(dir_.path() + "/outside.txt") << "outside";
  }

  // Uses web_, so it is valid only after SetUp. Two hosts started with these arguments share one
  // --root, and with it the token file.
  std::vector<std::string> Args() const {
    return {"--root",    dir_.path() + "/var", "--module",
            TEST_MODULE, "--web-root",         web_};
  }

  void StartHost(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = Args();
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(host_.Start(args)) << host_.error() << host_.stderr_text();
    // The host listens on port 0 and the system picks the real port, so the client can be made
    // only once Start has read it.
    client_ = MakeClient(host_.port());
  }

  // GET of the entry with query fields (already encoded).
  httplib::Result Query(const std::string& query) {
    return client_->Get((std::string(kEntry) + "?" + query).c_str(),
                        Bearer(host_.token()));
  }

  // Members are destroyed in reverse order: the client goes first, then the host is killed, and
  // only then is the directory it works in removed. Keep dir_ ahead of host_.
  TempDir dir_;
  std::string web_;
  HostProcess host_;
  std::unique_ptr<httplib::Client> client_;
};

// Starts three hosts on the same root. The first creates the token file, the second must read the
// same token back, and the third must prefer the token from its environment although the file
// still exists.
TEST_F(HostProcessTest, StartLineTokenFileAndCleanStop) {
  StartHost();
  std::string token_file = dir_.path() + "/var/webapi.token";
  EXPECT_NE(host_.start_line().find("(token file: " + token_file + ")"),
            std::string::npos)
      << host_.start_line();
  struct stat st;
  ASSERT_EQ(stat(token_file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(token_file), host_.token() + "\n");
  std::string first_token = host_.token();
  int status = host_.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  HostProcess again;
  ASSERT_TRUE(again.Start(Args())) << again.error();
  EXPECT_EQ(again.token(), first_token);  // reused, not replaced

  HostProcess with_env;
  ASSERT_TRUE(with_env.Start(Args(), {{"ORVA_WEBAPI_TOKEN", "env-token-1"}}))
      << with_env.error();
  EXPECT_EQ(with_env.token(), "env-token-1");
  EXPECT_NE(with_env.start_line().find("(token from ORVA_WEBAPI_TOKEN)"),
            std::string::npos);
}

TEST_F(HostProcessTest, OnlyTheExactBearerTokenInTheHeaderPasses) {
  StartHost();
  const std::string token = host_.token();
  std::string off_by_one = token;
  // Changes the last character to one that surely differs: 'a' becomes 'b' and anything else
  // becomes 'a'. The length stays the same, so only a comparison that reaches the end can tell the
  // two apart.
  off_by_one.back() = off_by_one.back() == 'a' ? 'b' : 'a';
  // The truncated case keeps 63 characters, so it relies on a token longer than that. The "twice"
  // case sends the right token in both headers and is still refused, since a repeated header is
  // not accepted as a choice between two values.
  const struct {
    const char* what;
    httplib::Headers headers;
    std::string query;
  } kCases[] = {
      {"missing", {}, ""},
      {"empty", {{"Authorization", ""}}, ""},
      {"scheme only", {{"Authorization", "Bearer "}}, ""},
      {"truncated", {{"Authorization", "Bearer " + token.substr(0, 63)}}, ""},
      {"one character off", {{"Authorization", "Bearer " + off_by_one}}, ""},
      {"over-long", {{"Authorization", "Bearer " + token + "0"}}, ""},
      {"other scheme", {{"Authorization", "Basic " + token}}, ""},
      {"in the query", {}, "&token=" + token + "&access_token=" + token},
      {"twice",
       {{"Authorization", "Bearer " + token},
        {"Authorization", "Bearer " + token}},
       ""},
  };
  // The request itself is valid and would get 200 with a proper header, as the query after the
  // loop shows. A 401 here can thus come only from the credentials.
  for (const auto& c : kCases) {
    auto res = client_->Get(
        (std::string(kEntry) + "?api=Test.Host&version=1&method=null" + c.query)
            .c_str(),
        c.headers);
    ASSERT_TRUE(res) << c.what << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 401) << c.what;
    EXPECT_EQ(Compact(ParseBody(res->body)),
              R"({"error":{"code":401},"success":false})")
        << c.what;
  }
  auto res = Query("api=Test.Host&version=1&method=null");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // An access line for a refused request must not carry the API and method that the caller asked
  // for.
  EXPECT_EQ(host_.stderr_text().find("Test.Host null 401"), std::string::npos);
}

TEST_F(HostProcessTest, ForeignHostHeaderIsRefused) {
  StartHost({"--allow-host", "nas.example"});
  // The port does not rescue a foreign name: evil.example is refused even with the host's real
  // port. The name given to --allow-host passes without a port.
  const struct {
    std::string host;
    int status;
  } kCases[] = {
      {"evil.example", 403},
      {"evil.example:" + std::to_string(host_.port()), 403},
      {"localhost:" + std::to_string(host_.port()), 200},
      {"nas.example", 200},
  };
  for (const auto& c : kCases) {
    httplib::Headers headers = Bearer(host_.token());
    headers.emplace("Host", c.host);
    auto res = client_->Get(
        (std::string(kEntry) + "?api=Test.Host&version=1&method=null").c_str(),
        headers);
    ASSERT_TRUE(res) << c.host;
    EXPECT_EQ(res->status, c.status) << c.host;
    // The page needs no token, yet the Host check covers it too, so both paths must give the same
    // status.
    auto page = client_->Get("/", headers);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, c.status) << "page, Host: " << c.host;
  }
}

TEST_F(HostProcessTest, QueryAndFormFieldsAreJsonWhenTheyParse) {
  StartHost();
  // Decodes to a JSON array of six field names, which the echo handler reads to know what to send
  // back. The field is itself a case of JSON inside a query value.
  const char kNames[] =
      "names=%5B%22msg_interval%22,%22quoted%22,%22provider_id%22,"
      "%22phone_info%22,%22flag%22,%22empty%22%5D";
  // Bare 60 becomes a number, while %2260%22 decodes to "60" with quotes and so stays a string.
  // clickatell and the empty value are not JSON and are taken as text. The plus sign is sent as
  // %2B because a bare + means a space in form encoding.
  const std::string fields =
      std::string(kNames) +
      "&msg_interval=60&quoted=%2260%22&provider_id=clickatell"
      "&phone_info=%5B%7B%22prefix%22:%22%2B%22,%22code%22:%2233%22%7D%5D"
      "&flag=true&empty=";
  const std::string expected = R"({"empty":"","flag":true,"msg_interval":60,)"
                               R"("phone_info":[{"code":"33","prefix":"+"}],)"
                               R"("provider_id":"clickatell","quoted":"60"})";

  auto get = Query("api=Test.Host&version=1&method=echo&" + fields);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(Compact(ParseBody(get->body)["data"]), expected);

  // The same field string as a form body must decode exactly as it did in the query.
  auto form = client_->Post(kEntry, Bearer(host_.token()),
                            "api=Test.Host&version=1&method=echo&" + fields,
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_EQ(Compact(ParseBody(form->body)["data"]), expected);

  Json::Value params;
  params["names"].append("msg_interval");
  params["names"].append("phone_info");
  params["msg_interval"] = "60";  // JSON keeps the string a string
  params["phone_info"] = Json::Value(Json::arrayValue);
  auto json = CallJson(*client_, host_.token(), "Test.Host", "echo", params);
  ASSERT_TRUE(json);
  EXPECT_EQ(Compact(ParseBody(json->body)),
            R"({"data":{"msg_interval":"60","phone_info":[]},"success":true})");
}

TEST_F(HostProcessTest, AnswersCarryTheHandlersOutcome) {
  StartHost();
  // An error set by the handler is an ordinary answer: HTTP 200 with its own code, 4632. Status
  // 500 is for handlers that break the contract by throwing, answering twice or not answering. For
  // "twice", neither the first success nor the later 4631 may reach the client.
  const struct {
    const char* method;
    int status;
    const char* body;
  } kCases[] = {
      {"null", 200, R"({"data":null,"success":true})"},
      {"fail", 200, R"({"error":{"code":4632},"success":false})"},
      {"throw", 500, R"({"error":{"code":500},"success":false})"},
      {"twice", 500, R"({"error":{"code":500},"success":false})"},
      {"silent", 500, R"({"error":{"code":500},"success":false})"},
      {"nosuch", 404, R"({"error":{"code":404},"success":false})"},
  };
  for (const auto& c : kCases) {
    auto res = CallJson(*client_, host_.token(), "Test.Host", c.method);
    ASSERT_TRUE(res) << c.method;
    EXPECT_EQ(res->status, c.status) << c.method;
    EXPECT_EQ(Compact(ParseBody(res->body)), c.body) << c.method;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
  // Unknown API or version, a wrong HTTP method, another path under /webapi.
  EXPECT_EQ(Query("api=No.Such&version=1&method=null")->status, 404);
  // The module has echo rows for versions 1 and 2 but none for 3, so a version is matched exactly
  // and does not fall back to a lower one.
  EXPECT_EQ(Query("api=Test.Host&version=3&method=echo")->status, 404);
  EXPECT_EQ(Query("api=Test.Host&version=2&method=echo")->status, 200);
  EXPECT_EQ(
      client_->Put(kEntry, Bearer(host_.token()), "", "text/plain")->status,
      404);
  EXPECT_EQ(client_->Get("/webapi/other.cgi", Bearer(host_.token()))->status,
            404);
}

TEST_F(HostProcessTest, MalformedAndOversizedRequests) {
  StartHost();
  // Opens and closes 33 arrays. Placed under "params" in the envelope, they make 35 levels in all.
  std::string deep = std::string(33, '[') + std::string(33, ']');
  // The two size cases sit on either side of 65536 bytes. The JSON around the filler takes 65
  // bytes, so the bodies are 65536 + 65 = 65601 and 65436 + 65 = 65501 bytes long. Changing the
  // envelope text shifts both sums.
  const struct {
    const char* what;
    std::string body;
    std::string type;
    int status;
  } kCases[] = {
      {"no api", R"({"version":1,"method":"null"})", "application/json", 400},
      {"fractional version",
       R"({"api":"Test.Host","version":1.5,"method":"null"})",
       "application/json", 400},
      {"not JSON", "{\"api\":", "application/json", 400},
      {"too deep",
       R"({"api":"Test.Host","version":1,"method":"null","params":{"x":)" +
           deep + "}}",
       "application/json", 400},
      {"other type", "api=Test.Host", "text/plain", 400},
      {"repeated field", "api=Test.Host&version=1&method=null&a=1&a=2",
       "application/x-www-form-urlencoded", 400},
      {"over 64 KiB",
       R"({"api":"Test.Host","version":1,"method":"null","params":{"x":")" +
           std::string(64 * 1024, 'a') + "\"}}",
       "application/json", 413},
      {"just under 64 KiB",
       R"({"api":"Test.Host","version":1,"method":"null","params":{"x":")" +
           std::string(64 * 1024 - 100, 'a') + "\"}}",
       "application/json", 200},
  };
  for (const auto& c : kCases) {
    auto res =
        client_->Post(kEntry, Bearer(host_.token()), c.body, c.type.c_str());
    ASSERT_TRUE(res) << c.what << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << c.what;
    // A successful answer has no "error" member. JsonCpp then yields null for the lookup, and null
    // reads as 0, which is why 0 is expected with status 200.
    EXPECT_EQ(ParseBody(res->body)["error"]["code"].asInt(),
              c.status == 200 ? 0 : c.status)
        << c.what;
  }
  EXPECT_EQ(Query("api=Test.Host&version=one&method=null")->status, 400);
  EXPECT_EQ(Query("version=1&method=null")->status, 400);
}

TEST_F(HostProcessTest, ServesThePageWithoutTokenAndNothingOutsideIt) {
  StartHost();
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body, "<!doctype html><title>t</title>");
  // Tries the climb with plain dots, with encoded dots and with encoded slashes. The third decodes
  // to /index.html/../../outside.txt, which would resolve to the file beside the web root. The
  // last path is simply missing and must look the same.
  for (const char* path :
       {"/../outside.txt", "/%2e%2e/outside.txt",
        "/index.html/..%2f..%2foutside.txt", "/missing.js"}) {
    auto res = client_->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    // Checks the body as well as the status: it may hold neither the file's text nor an echo of
    // the requested path.
    EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
  }
}

// Sends one marked value in a JSON body and another in a query string, then looks for both in the
// log. The query case matters because the value is part of the request's URL there.
TEST_F(HostProcessTest, LogsOneAccessLineWithoutParameters) {
  StartHost();
  Json::Value params;
  params["passwd"] = "Sentinel-Passwd-7731";
  ASSERT_TRUE(CallJson(*client_, host_.token(), "Test.Host", "null", params));
  ASSERT_TRUE(
      Query("api=Test.Host&version=1&method=null&passwd=Other-Secret-42"));
  // After Stop the child is gone and can add nothing more to its log.
  host_.Stop();
  std::string log = host_.stderr_text();
  EXPECT_NE(log.find("access POST /webapi/entry.cgi Test.Host null 200"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("access GET /webapi/entry.cgi Test.Host null 200"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Sentinel-Passwd-7731"), std::string::npos) << log;
  EXPECT_EQ(log.find("Other-Secret-42"), std::string::npos) << log;
  EXPECT_EQ(log.find(host_.token()), std::string::npos);
}

TEST_F(HostProcessTest, StopFinishesTheRequestInFlight) {
  StartHost();
  // Stays in place when the request gets no response, so a failed check prints it instead of an
  // empty string.
  std::string slow_body = "<no answer>";
  std::thread caller([&] {
    auto res = CallJson(*client_, host_.token(), "Test.Host", "slow");
    if (res) slow_body = res->body;
  });
  // Waits for the handler's own log line before stopping. Without this, SIGTERM could arrive
  // before the request does. The handler sleeps one second after logging and the loop polls every
  // 5 ms, so the signal lands while it is still running.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (host_.stderr_text().find("slow handler started") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = host_.Stop();
  // The caller thread writes slow_body, so it may be read only after the join.
  caller.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Compact(ParseBody(slow_body)), R"({"data":"done","success":true})")
      << slow_body;
}

TEST_F(HostProcessTest, RefusesToStartWithABadModule) {
  const struct {
    std::vector<std::string> modules;
    std::string named;  // in the message
  } kCases[] = {
      {{TEST_MODULE, DUPLICATE_MODULE}, DUPLICATE_MODULE},
      {{NO_TABLE_MODULE}, NO_TABLE_MODULE},
      {{dir_.path() + "/missing.so"}, dir_.path() + "/missing.so"},
  };
  for (const auto& c : kCases) {
    // Args() would load TEST_MODULE in each case, so the list is built from the root and the
    // case's own modules.
    std::vector<std::string> args = {"--root", dir_.path() + "/var"};
    for (const std::string& module : c.modules) {
      args.push_back("--module");
      args.push_back(module);
    }
    HostProcess host;
    EXPECT_FALSE(host.Start(args)) << c.named;
    int status = host.Wait();
    // Wait gives -1 after a forced kill, which does not count as a normal exit, so a host that
    // hangs fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.named;
    EXPECT_NE(host.stderr_text().find(c.named), std::string::npos)
        << host.stderr_text();
  }
}

}  // namespace
}  // namespace orva_test
