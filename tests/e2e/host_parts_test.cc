// The host's smaller parts: listen address, Host check, token, static
// files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "host_process.h"
#include "server/host_check.h"
#include "server/options.h"
#include "server/static_files.h"
#include "server/token.h"

namespace orva {
namespace {

// The port is what follows the last part of the host, must be all digits and may be 0 to 65535. An
// IPv6 host needs brackets, because in "::1:5000" the port could not be told from the address; the
// brackets are not part of the host returned.
TEST(ListenAddressTest, ParsesHostAndPort) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } kCases[] = {
      {"127.0.0.1:5000", true, "127.0.0.1", 5000},
      {"localhost:0", true, "localhost", 0},
      {"[::1]:8080", true, "::1", 8080},
      {"0.0.0.0:65535", true, "0.0.0.0", 65535},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {":5000", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:50a", false, "", 0},
      {"::1:5000", false, "", 0},
      {"[::1]5000", false, "", 0},
  };
  for (const auto& c : kCases) {
    std::string host;
    int port = -1;
    ASSERT_EQ(ParseListenAddress(c.text, &host, &port), c.ok) << c.text;
    // The outputs are compared on success only, so callers should not count on their values after
    // a failure.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

// A header matches by whole name, in any letter case and with or without a port.
// "localhost.evil.example" begins with an accepted name and is still refused. The extra name
// "fe80::1" is given without brackets but has to arrive in the header as "[fe80::1]".
TEST(HostCheckTest, AcceptsLocalNamesListenHostAndExtras) {
  HostCheck check("192.0.2.7", {"nas.example", "fe80::1"});
  const struct {
    const char* header;
    bool allowed;
  } kCases[] = {
      {"127.0.0.1:5000", true},
      {"localhost", true},
      {"LOCALHOST:5000", true},
      {"[::1]:5000", true},
      {"192.0.2.7:5000", true},
      {"nas.example", true},
      {"NAS.example:80", true},
      {"[fe80::1]:5000", true},
      {"evil.example", false},
      {"localhost.evil.example", false},
      {"127.0.0.1.evil.example", false},
      {"", false},
      {"[::1", false},
      {"[::1]x", false},
      {"::1", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(check.Allowed(c.header), c.allowed) << "Host: " << c.header;
  }
}

TEST(TokenTest, GeneratedTokensAreLongRandomHex) {
  std::string a = GenerateToken();
  std::string b = GenerateToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  // With 64 hex digits, two equal results would not come about by chance.
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsValidToken(a));
}

// The scheme may be in any letter case, but exactly one space must follow it and the token must
// match in full: one character less, one more or one different is refused.
TEST(TokenTest, BearerHeaderMustCarryTheExactToken) {
  const std::string token = "abcdef0123";
  const struct {
    std::string header;
    bool ok;
  } kCases[] = {
      {"Bearer abcdef0123", true},  {"bearer abcdef0123", true},
      {"Bearer abcdef012", false},  {"Bearer abcdef01234", false},
      {"Bearer abcdef0124", false}, {"Bearer  abcdef0123", false},
      {"Basic abcdef0123", false},  {"abcdef0123", false},
      {"Bearer ", false},           {"", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BearerMatches(c.header, token), c.ok) << c.header;
  }
  // An empty expected token must match nothing, or a bare "Bearer " would be let in.
  EXPECT_FALSE(BearerMatches("Bearer ", ""));
}

TEST(TokenTest, TokenFileIsCreatedPrivateAndReused) {
  orva_test::TempDir dir;
  std::string path = dir.path() + "/token";
  TokenSource first, second;
  std::string error;
  // A null first argument stands for an unset environment variable, so the token comes from the
  // file: this call creates it, and the second one must read the same token back.
  ASSERT_TRUE(ResolveToken(nullptr, path, &first, &error)) << error;
  EXPECT_EQ(first.file, path);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner may read or write the token.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(ResolveToken(nullptr, path, &second, &error)) << error;
  EXPECT_EQ(first.token, second.token);
  EXPECT_EQ(orva_test::ListFiles(dir.path()).size(), 1u);  // no leftovers
}

TEST(TokenTest, EnvironmentTokenWinsAndIsChecked) {
  orva_test::TempDir dir;
  TokenSource source;
  std::string error;
  ASSERT_TRUE(ResolveToken("s3cret-Token", dir.path() + "/t", &source, &error));
  EXPECT_EQ(source.token, "s3cret-Token");
  // An empty file name marks a token that came from the environment; no file may be created in
  // that case.
  EXPECT_TRUE(source.file.empty());
  EXPECT_TRUE(orva_test::ListFiles(dir.path()).empty());
  // Set but empty is an error, unlike null, and does not fall back to the file.
  EXPECT_FALSE(ResolveToken("", dir.path() + "/t", &source, &error));
  EXPECT_FALSE(ResolveToken("two words", dir.path() + "/t", &source, &error));
}

TEST(TokenTest, UnusableTokenFileIsAnError) {
  orva_test::TempDir dir;
  std::string path = dir.path() + "/token";
  // A file holding just a line break yields no token. It is reported by path rather than replaced
  // with a new token.
  std::ofstream(path) << "\n";
  TokenSource source;
  std::string error;
  EXPECT_FALSE(ResolveToken(nullptr, path, &source, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // The parent directory is not created on demand, so this fails too.
  EXPECT_FALSE(
      ResolveToken(nullptr, dir.path() + "/missing/token", &source, &error));
}

class StaticFilesTest : public ::testing::Test {
 protected:
  // The web root is a subdirectory, so that secret.txt can lie next to it: a real, readable file
  // outside the root, which the tests try to reach through ".." and through link.txt.
  void SetUp() override {
    root_ = dir_.path() + "/web";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/css").c_str(), 0755), 0);
    std::ofstream(root_ + "/index.html") << "<html>";
    std::ofstream(root_ + "/app.js") << "js";
    std::ofstream(root_ + "/css/site.css") << "css";
    std::ofstream(dir_.path() + "/secret.txt") << "secret";
    ASSERT_EQ(symlink((dir_.path() + "/secret.txt").c_str(),
                      (root_ + "/link.txt").c_str()),
              0);
  }
  orva_test::TempDir dir_;
  std::string root_;
};

TEST_F(StaticFilesTest, ServesFilesWithTheirTypes) {
  StaticFiles files(root_);
  const struct {
    const char* path;
    const char* type;
    const char* body;
  } kCases[] = {
      {"/", "text/html; charset=utf-8", "<html>"},
      {"/index.html", "text/html; charset=utf-8", "<html>"},
      {"/app.js", "text/javascript; charset=utf-8", "js"},
      {"/css/site.css", "text/css; charset=utf-8", "css"},
  };
  for (const auto& c : kCases) {
    StaticFile file;
    ASSERT_TRUE(files.Lookup(c.path, &file)) << c.path;
    EXPECT_EQ(file.content_type, c.type) << c.path;
    EXPECT_EQ(file.body, c.body) << c.path;
  }
}

// "/css/../index.html" and "/./index.html" would both resolve to a file that exists under the
// root, so they are refused for their dot segments alone. A directory is no file, with or without
// the closing slash, and a path must begin with "/".
TEST_F(StaticFilesTest, RefusesWhatIsNotAFileUnderTheRoot) {
  StaticFiles files(root_);
  const char* kPaths[] = {
      "/missing.html",
      "/css",
      "/css/",
      "/../secret.txt",
      "/css/../index.html",
      "/./index.html",
      "/link.txt",
      "index.html",
      "",
      "/css\\site.css",
  };
  for (const char* path : kPaths) {
    StaticFile file;
    EXPECT_FALSE(files.Lookup(path, &file)) << path;
  }
  StaticFile file;
  // A missing root is no error at construction; the lookups fail instead.
  EXPECT_FALSE(StaticFiles(dir_.path() + "/none").Lookup("/", &file));
}

}  // namespace
}  // namespace orva
