/*
 * Tests how providers are added, replaced, renamed, listed, given a new api_id and removed. Small
 * helpers store a provider, list the names and fetch one field, copying library strings before
 * freeing them, so that the tests can compare plain C++ values. Tables pair each call with its
 * expected result, and a check of the stored data follows to show that refused calls changed
 * nothing.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "test_root.h"

namespace orva {
namespace {

const char kSettings[] = "/usr/orva/etc/orvasms.conf";

// The old name selects the operation: null adds, the same name replaces in place, and a different
// one renames. The last error is left for the caller to read.
int SetProvider(const char* name, const char* old_name,
                const char* tpl = "http://h/s?api_id=1&to=@@PHONE@@") {
  std::string n = name, t = tpl, url = "http://h/s?api_id=1&to=1", sep = ",";
  ORVA_SMS_PROVIDER p = {80, 0, &n[0], &sep[0], &url[0], &t[0]};
  return ORVASmsProviderSet(&p, old_name);
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  OLIBCSzList* list = ORVASmsProviderEnum();
  // A missing list fails the test here and then yields an empty vector, so the caller's comparison
  // can still run.
  EXPECT_NE(nullptr, list);
  if (list == nullptr) return names;
  for (int i = 0; i < list->count; ++i) names.push_back(list->items[i]);
  OLIBCSzListFree(list);
  return names;
}

// The member pointer picks the string to return. A missing provider gives a marker text instead,
// which keeps it distinct from an empty field.
std::string Field(const char* name, char* ORVA_SMS_PROVIDER::*field) {
  ORVA_SMS_PROVIDER* p = ORVASmsProviderGet(name);
  if (p == nullptr) return "<missing>";
  std::string value = p->*field;
  ORVASmsProviderFree(p);
  return value;
}

// The cases run in order on one file. The refusals come first and must leave "a" in place, because
// the last two rows replace it and then rename it to "a2". The settings section counts neither as
// a name to add (EINVAL) nor as a provider to rename (ENOENT).
TEST(SmsProviderTest, SetAddsReplacesAndRenames) {
  TestRoot root;
  ASSERT_EQ(0, SetProvider("a", nullptr));
  ASSERT_EQ(0, SetProvider("b", nullptr));
  struct Case {
    const char* name;
    const char* old_name;
    int result;
    int error;
  } cases[] = {
      {"a", nullptr, -1, EEXIST},  // adding under an existing name
      {"clickatell", nullptr, -1, EEXIST},
      {"c", "missing", -1, ENOENT},      // replacing a missing provider
      {"b", "a", -1, EEXIST},            // renaming onto another provider
      {"orvasms", nullptr, -1, EINVAL},  // the settings section
      {"", nullptr, -1, EINVAL},
      {"x", "orvasms", -1, ENOENT},
      {"a", "a", 0, 0},   // replacing in place
      {"a2", "a", 0, 0},  // renaming
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, SetProvider(c.name, c.old_name))
        << c.name << " from " << (c.old_name ? c.old_name : "null");
    // The last error is compared only after a failure; a success makes no promise about it here.
    if (c.result < 0) {
      EXPECT_EQ(c.error, OLIBCErrGet()) << c.name;
    }
  }
  // A renamed provider keeps its place in the file.
  EXPECT_EQ((std::vector<std::string>{"clickatell", "a2", "b"}), Names());
  EXPECT_EQ("<missing>", Field("a", &ORVA_SMS_PROVIDER::url));
  EXPECT_EQ(nullptr, ORVASmsProviderGet(nullptr));
}

TEST(SmsProviderTest, StoredFieldsComeBack) {
  TestRoot root;
  std::string n = "secure", sep = ";", url = "https://g/x?api_id=7",
              tpl = "https://g/x?api_id=7&t=@@TEXT@@";
  // The port, https flag and separator all differ from the 80, 0 and comma used by SetProvider, so
  // a field replaced by those values would be noticed.
  ORVA_SMS_PROVIDER in = {443, 1, &n[0], &sep[0], &url[0], &tpl[0]};
  ASSERT_EQ(0, ORVASmsProviderSet(&in, nullptr));
  ORVA_SMS_PROVIDER* out = ORVASmsProviderGet("secure");
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(443, out->port);
  EXPECT_EQ(1, out->https);
  EXPECT_STREQ("secure", out->name);
  EXPECT_STREQ(";", out->sep_char);
  EXPECT_STREQ(url.c_str(), out->url);
  EXPECT_STREQ(tpl.c_str(), out->tpl);
  ORVASmsProviderFree(out);
}

TEST(SmsProviderTest, EnumListsProvidersInFileOrderWithoutSettings) {
  TestRoot root;
  ASSERT_EQ(0, SetProvider("z", nullptr));
  ASSERT_EQ(0, SetProvider("m", nullptr));
  ASSERT_EQ(0, SetProvider("a", nullptr));
  // The names were added in the order z, m, a, so a sorted listing would fail.
  EXPECT_EQ((std::vector<std::string>{"clickatell", "z", "m", "a"}), Names());
  // A hand-written file whose settings come last, with a repeated section.
  WriteText(root.SettingsPath(),
            "[p1]\nurl=u\n[p2]\nurl=u\n[p1]\nurl=v\n[orvasms]\nenabled=0\n");
  // The repeated section is listed once, and its first copy wins: the url is "u", not "v".
  EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), Names());
  EXPECT_EQ("u", Field("p1", &ORVA_SMS_PROVIDER::url));
}

// Only the first row may change anything, turning api_id=1 into api_id=4242 in both texts while
// the other parameters stay. The refused value "1&to=evil" comes later, so the final check of
// "both" also shows that it left no trace.
TEST(SmsProviderTest, ReplaceApiIdChangesUrlAndTemplate) {
  TestRoot root;
  ASSERT_EQ(0, SetProvider("both", nullptr));
  ASSERT_EQ(0, SetProvider("no-id", nullptr, "http://h/s?to=@@PHONE@@"));
  struct Case {
    const char* name;
    const char* api_id;
    int result;
  } cases[] = {
      {"both", "4242", 0},       {"missing", "1", -1},
      {"no-id", "1", -1},         // the template has no api_id parameter
      {"both", "1&to=evil", -1},  // would add a parameter
      {"both", nullptr, -1},     {nullptr, "1", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, ORVASmsTemplateReplaceApiId(c.name, c.api_id))
        << (c.name ? c.name : "null") << " " << (c.api_id ? c.api_id : "null");
  }
  EXPECT_EQ("http://h/s?api_id=4242&to=1",
            Field("both", &ORVA_SMS_PROVIDER::url));
  EXPECT_EQ("http://h/s?api_id=4242&to=@@PHONE@@",
            Field("both", &ORVA_SMS_PROVIDER::tpl));
  // A failure changes neither text.
  EXPECT_EQ("http://h/s?api_id=1&to=1",
            Field("no-id", &ORVA_SMS_PROVIDER::url));
}

TEST(SmsProviderTest, RemoveSectionReportsWhatHappened) {
  TestRoot root;
  ASSERT_EQ(0, SetProvider("gone", nullptr));
  // The result is 1 when a section was removed, 0 when there was nothing to remove and -1 on an
  // error.
  EXPECT_EQ(1, OLIBCFileRemoveSection(kSettings, "gone"));
  EXPECT_EQ(0, OLIBCFileRemoveSection(kSettings, "gone"));
  EXPECT_EQ(nullptr, ORVASmsProviderGet("gone"));
  EXPECT_EQ((std::vector<std::string>{"clickatell"}), Names());
  EXPECT_EQ(-1, OLIBCFileRemoveSection(kSettings, nullptr));
  EXPECT_EQ(EINVAL, OLIBCErrGet());
  EXPECT_EQ(-1, OLIBCFileRemoveSection("relative/path", "x"));
  // Relative paths and paths that climb with ".." are refused, while a well-formed path to a file
  // that does not exist just counts as nothing to remove.
  EXPECT_EQ(-1, OLIBCFileRemoveSection("/usr/../../etc/passwd", "x"));
  EXPECT_EQ(0, OLIBCFileRemoveSection("/no/such/file", "x"));
  WriteText(root.SettingsPath(), "garbage\n");
  EXPECT_EQ(-1, OLIBCFileRemoveSection(kSettings, "clickatell"));
  EXPECT_EQ(EBADMSG, OLIBCErrGet());
  // A file that cannot be parsed is left as it was, not rewritten without the lines that made no
  // sense.
  EXPECT_EQ("garbage\n", ReadText(root.SettingsPath()));
}

}  // namespace
}  // namespace orva
