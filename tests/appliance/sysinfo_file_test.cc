/*
 * Checks how key="value" lines in /etc/orvainfo.conf are written by OLIBCINFOSetKeyValue and read
 * back by OLIBCFileGetKeyValue. Each test starts with a TestRoot, which maps the platform path
 * into an empty temporary directory, so it must exist before the first call. Results are compared
 * as raw file text where the layout matters, otherwise through Get.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include "appliance/atomic_file.h"
#include "platform/orva_libc.h"
#include "test_root.h"

namespace orva {
namespace {

const char kInfo[] = "/etc/orvainfo.conf";

// Folds the return code into the text: below zero is "<error>", zero is "<absent>". A key stored
// with an empty value must therefore return more than zero to come out as "".
std::string Get(const char* key, int size = 64) {
  char buf[64];
  memset(buf, 'X', sizeof buf);
  int rc = OLIBCFileGetKeyValue(kInfo, key, buf, size, 0);
  if (rc < 0) return "<error>";
  if (rc == 0) return "<absent>";
  return buf;
}

TEST(SysInfoFileTest, SetCreatesTheFileAndKeepsOtherLines) {
  TestRoot root;
  EXPECT_EQ("<absent>", Get("sms_phone1_prefix"));
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("sms_phone1_prefix", "+"));
  EXPECT_EQ("sms_phone1_prefix=\"+\"\n", ReadText(root.Path(kInfo)));
  EXPECT_EQ(0644, FileMode(root.Path(kInfo)));

  WriteText(root.Path(kInfo),
            "# appliance\nmodel=\"NAS-4\"\nsms_phone1_prefix=\"+\"\n"
            "hostname=nas\n");
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("sms_phone1_prefix", ""));
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("sms_phone2_prefix", "+"));
  EXPECT_EQ(
      "# appliance\nmodel=\"NAS-4\"\nsms_phone1_prefix=\"\"\nhostname=nas\n"
      "sms_phone2_prefix=\"+\"\n",
      ReadText(root.Path(kInfo)));
  EXPECT_EQ("", Get("sms_phone1_prefix"));
  EXPECT_EQ("+", Get("sms_phone2_prefix"));
  EXPECT_EQ("NAS-4", Get("model"));
  EXPECT_EQ("nas", Get("hostname"));  // unquoted, as written by hand
  // Names just longer and just shorter than "model" must miss, so a key is compared whole and not
  // by prefix.
  EXPECT_EQ("<absent>", Get("model2"));
  EXPECT_EQ("<absent>", Get("mode"));
}

TEST(SysInfoFileTest, ValuesCannotAddLinesAndLongOnesAreCut) {
  TestRoot root;
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("k", "a\"\nevil=\"1"));
  EXPECT_EQ("a\"\nevil=\"1", Get("k"));
  EXPECT_EQ("<absent>", Get("evil"));
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("long", "0123456789"));
  // Size 8 leaves room for seven characters and the closing NUL.
  EXPECT_EQ("0123456", Get("long", 8));
}

TEST(SysInfoFileTest, BadArgumentsFail) {
  TestRoot root;
  char buf[8];
  EXPECT_EQ(-1, OLIBCFileGetKeyValue(kInfo, "k", buf, sizeof buf, 1));
  EXPECT_EQ(EINVAL, OLIBCErrGet());
  EXPECT_EQ(-1, OLIBCFileGetKeyValue(kInfo, "k", buf, 0, 0));
  EXPECT_EQ(-1, OLIBCFileGetKeyValue(kInfo, nullptr, buf, 8, 0));
  EXPECT_EQ(-1, OLIBCFileGetKeyValue("etc/orvainfo.conf", "k", buf, 8, 0));
  for (const char* key : {"", "a=b", "a b", "a\nb", "#a"}) {
    EXPECT_NE(0, OLIBCINFOSetKeyValue(key, "v")) << key;
  }
  EXPECT_NE(0, OLIBCINFOSetKeyValue("k", nullptr));
}

TEST(SysInfoFileTest, FailedWriteKeepsTheOldFile) {
  TestRoot root;
  ASSERT_EQ(0, OLIBCINFOSetKeyValue("sms_phone1_prefix", "+"));
  FailWriteStepForTesting(WriteStep::kSync);
  // The "+" written first must outlive this failed write of "".
  EXPECT_NE(0, OLIBCINFOSetKeyValue("sms_phone1_prefix", ""));
  FailWriteStepForTesting(WriteStep::kNone);
  EXPECT_EQ(EIO, OLIBCErrGet());
  EXPECT_EQ("+", Get("sms_phone1_prefix"));
}

}  // namespace
}  // namespace orva
