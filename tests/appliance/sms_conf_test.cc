/*
 * Covers the SMS settings record from creation of the defaults to storage and reading back. Most
 * tests work from both sides: they store or load through the library and also read or edit the
 * file itself, which shows how the password is kept on disk and that outside edits are noticed.
 * Each test, or each case in the failure table, has a TestRoot of its own, so no settings carry
 * over.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "test_root.h"

namespace orva {
namespace {

// Lets a unique_ptr release the record through the library's own function, which frees the strings
// along with it; a plain delete would not match the calloc.
struct ConfDeleter {
  void operator()(ORVA_SMS_CONF* c) const { ORVASmsConfFree(c); }
};
using ConfPtr = std::unique_ptr<ORVA_SMS_CONF, ConfDeleter>;

// The record and its strings come from calloc and strdup because ORVASmsConfFree releases them.
// phone2_code is empty and phone2_num null, so that a round trip covers both ways of leaving a
// field out.
ConfPtr MakeConf(const char* user, const char* passwd) {
  auto* c = static_cast<ORVA_SMS_CONF*>(calloc(1, sizeof(ORVA_SMS_CONF)));
  c->enabled = 1;
  c->msg_interval = 600;
  c->provider_name = strdup("my gateway");
  c->user = strdup(user);
  c->passwd = strdup(passwd);
  c->phone1_code = strdup("33");
  c->phone1_num = strdup("612345678");
  c->phone2_code = strdup("");
  c->phone2_num = nullptr;
  return ConfPtr(c);
}

TEST(SmsConfTest, FirstUseCreatesTheDefaults) {
  TestRoot root;
  // There is no settings file yet, so this read is what creates it, together with the default
  // provider checked below.
  ConfPtr conf(ORVASmsConfGet());
  ASSERT_NE(nullptr, conf) << OLIBCErrGet();
  EXPECT_EQ(0, conf->enabled);
  EXPECT_STREQ("clickatell", conf->provider_name);
  EXPECT_STREQ("", conf->user);
  EXPECT_STREQ("", conf->passwd);
  EXPECT_STREQ("", conf->phone1_num);
  EXPECT_STREQ("", conf->phone2_num);
  EXPECT_EQ(0600, FileMode(root.SettingsPath()));

  ORVA_SMS_PROVIDER* p = ORVASmsProviderGet("clickatell");
  ASSERT_NE(nullptr, p);
  const std::string id = ORVA_RESERVED_API_ID;
  EXPECT_EQ(
      "https://api.clickatell.com/http/sendmsg?user=@@USER@@&password=@@PASS@@"
      "&api_id=" +
          id + "&to=@@PHONE@@&text=@@TEXT@@",
      std::string(p->tpl));
  // The closing ampersand makes the whole id match, not just the start of a longer one.
  EXPECT_NE(nullptr, strstr(p->url, ("&api_id=" + id + "&").c_str()));
  EXPECT_EQ(nullptr, strstr(p->url, "@@"));
  EXPECT_EQ(443, p->port);
  EXPECT_EQ(1, p->https);
  EXPECT_STREQ(",", p->sep_char);
  ORVASmsProviderFree(p);
}

TEST(SmsConfTest, EveryFieldRoundTrips) {
  TestRoot root;
  // The user name holds a line break, an equals sign and brackets; the password holds a non-ASCII
  // letter, a quote and a backslash.
  ConfPtr in = MakeConf("us\ner=[x]", "p\xC3\xA4ss\"\\word");
  ASSERT_EQ(0, ORVASmsConfSet(in.get()));
  ConfPtr out(ORVASmsConfGet());
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(1, out->enabled);
  EXPECT_EQ(600, out->msg_interval);
  EXPECT_STREQ("my gateway", out->provider_name);
  EXPECT_STREQ(in->user, out->user);
  EXPECT_STREQ(in->passwd, out->passwd);
  EXPECT_STREQ("33", out->phone1_code);
  EXPECT_STREQ("612345678", out->phone1_num);
  EXPECT_STREQ("", out->phone2_code);
  // Stored as null, this field comes back as an empty string, just like one stored empty.
  EXPECT_STREQ("", out->phone2_num);
  // The settings share the file with the providers but must not be readable as one.
  EXPECT_EQ(nullptr, ORVASmsProviderGet("orvasms"));
}

TEST(SmsConfTest, PasswordIsNeverOnDiskInTheClear) {
  TestRoot root;
  const std::string secret = "S3cr3t-gateway-pass";
  // The temporary record lives until the end of the full expression, so the pointer stays valid
  // during the call.
  ASSERT_EQ(0, ORVASmsConfSet(MakeConf("alice", secret.c_str()).get()));
  std::string text = ReadText(root.SettingsPath());
  EXPECT_EQ(std::string::npos, text.find(secret)) << text;
  EXPECT_NE(std::string::npos, text.find("user=alice")) << text;
  // The prefix marks a sealed value; the next test shows that a password without it is taken as it
  // stands.
  EXPECT_NE(std::string::npos, text.find("passwd=sodium:")) << text;
  std::string key = root.Path("/usr/orva/etc/orvasms.key");
  EXPECT_EQ(0600, FileMode(key));
  // Sealing twice gives different texts (a fresh nonce each time).
  ASSERT_EQ(0, ORVASmsConfSet(MakeConf("alice", secret.c_str()).get()));
  EXPECT_NE(text, ReadText(root.SettingsPath()));
  ConfPtr out(ORVASmsConfGet());
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(secret, out->passwd);
}

TEST(SmsConfTest, ClearPasswordWrittenByHandIsRead) {
  TestRoot root;
  ORVASmsConfFree(ORVASmsConfGet());  // creates the file
  std::string text = ReadText(root.SettingsPath());
  size_t at = text.find("passwd=\n");
  ASSERT_NE(std::string::npos, at);
  // Eight characters are replaced: "passwd=" and the line break after it.
  text.replace(at, 8, "passwd=hand written\n");
  WriteText(root.SettingsPath(), text);
  ConfPtr out(ORVASmsConfGet());
  ASSERT_NE(nullptr, out);
  EXPECT_STREQ("hand written", out->passwd);
}

// The first three cases overwrite a valid file with bad text. The last keeps the file intact and
// removes the key, so the sealed password can no longer be opened. Each must give null rather than
// defaults, and set the error's code, file and line.
TEST(SmsConfTest, UnreadableSettingsFailWithTheLastError) {
  struct Case {
    const char* name;
    std::string text;
    bool remove_key;
  } cases[] = {
      {"malformed line", "[orvasms]\nenabled\n", false},
      {"bad number", "[orvasms]\nenabled=yes\n", false},
      {"damaged seal", "[orvasms]\npasswd=sodium:AAAA\n", false},
      {"lost key", "", true},
  };
  for (const auto& c : cases) {
    TestRoot root;
    if (c.remove_key) {
      ASSERT_EQ(0, ORVASmsConfSet(MakeConf("u", "p").get()));
      ASSERT_EQ(0, unlink(root.Path("/usr/orva/etc/orvasms.key").c_str()));
    } else {
      ORVASmsConfFree(ORVASmsConfGet());
      WriteText(root.SettingsPath(), c.text);
    }
    EXPECT_EQ(nullptr, ORVASmsConfGet()) << c.name;
    EXPECT_NE(0, OLIBCErrGet()) << c.name;
    EXPECT_STRNE("", OLIBCErrorGetFile()) << c.name;
    EXPECT_GT(OLIBCErrorGetLine(), 0) << c.name;
  }
}

TEST(SmsConfTest, ChangesMadeBehindTheCacheAreSeen) {
  TestRoot root;
  ASSERT_EQ(0, ORVASmsConfSet(MakeConf("first", "p").get()));
  ORVASmsConfFree(ORVASmsConfGet());  // now cached
  std::string text = ReadText(root.SettingsPath());
  size_t at = text.find("user=first");
  ASSERT_NE(std::string::npos, at);
  // Rewritten in place (same inode), as an editor might.
  text.replace(at, 10, "user=second!");
  WriteText(root.SettingsPath(), text);
  ConfPtr out(ORVASmsConfGet());
  ASSERT_NE(nullptr, out);
  EXPECT_STREQ("second!", out->user);
}

TEST(SmsConfTest, FreeOperationsAcceptNullAndPartialRecords) {
  ORVASmsConfFree(nullptr);
  ORVASmsProviderFree(nullptr);
  OLIBCSzListFree(nullptr);
  // This record is on the stack: ORVASmsFree releases its strings and clears the pointers, which
  // is why it can be called again on the same record.
  ORVA_SMS message = {};
  ORVASmsFree(&message);
  message.tpl = strdup("x");
  ORVASmsFree(&message);
  EXPECT_EQ(nullptr, message.tpl);
  ORVASmsFree(nullptr);
  ORVASmsConfFree(
      static_cast<ORVA_SMS_CONF*>(calloc(1, sizeof(ORVA_SMS_CONF))));
}

}  // namespace
}  // namespace orva
