/*
 * Tests the settings format from the bottom up: escaping of single strings, then whole documents,
 * then provider records stored through the C interface. One table of awkward strings feeds all
 * three levels, so text that looks like syntax must survive each of them as plain data. Two
 * further tests fix what the parser accepts from a hand-edited file and what it rejects.
 */
#include "appliance/settings_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "test_root.h"

namespace orva {
namespace {

// The entry with a NUL gives its length, 3 + 1 + 6 = 10, because a constructor without one would
// stop at the NUL. "\\x41" is a literal backslash sequence that must not come back as the letter
// A.
const std::string kHostile[] = {
    "",
    "plain",
    "new\nline",
    "\r\n[orvasms]\nenabled=1",
    "[section]",
    "key=value",
    "back\\slash\\",
    "\\x41 is not A",
    "\"quoted\"",
    "# not a comment",
    "  spaces  ",
    "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x93\xB1",
    std::string("nul\0inside", 10),
    "\x01\x7F\xFF",
};

TEST(SettingsFileTest, EscapedTextRoundTripsAndStaysOnOneLine) {
  for (const auto& raw : kHostile) {
    std::string escaped = EscapeText(raw);
    EXPECT_EQ(raw, UnescapeText(escaped)) << escaped;
    // These characters could end a line or be taken for a section header or a key separator.
    EXPECT_EQ(std::string::npos, escaped.find_first_of("\n\r[]=\"")) << escaped;
  }
}

TEST(SettingsFileTest, DocumentRoundTripsHostileNamesAndValues) {
  SettingsDocument doc;
  for (size_t i = 0; i < std::size(kHostile); ++i) {
    // The prefix keeps names distinct and non-empty: the first is "s0", the fifth "s4[section]".
    Section* s = doc.Add("s" + std::to_string(i) + kHostile[i]);
    s->Set("value", kHostile[i]);
    s->Set(kHostile[i].empty() ? "k" : kHostile[i], "x");
  }
  SettingsDocument parsed;
  ASSERT_TRUE(SettingsDocument::Parse(doc.Serialize(), &parsed).ok());
  ASSERT_EQ(doc.sections().size(), parsed.sections().size());
  for (size_t i = 0; i < doc.sections().size(); ++i) {
    EXPECT_EQ(doc.sections()[i].name, parsed.sections()[i].name);
    // Comparing the entries as a whole also checks that keys keep their order.
    EXPECT_EQ(doc.sections()[i].entries, parsed.sections()[i].entries);
  }
}

TEST(SettingsFileTest, ParseAcceptsHandWrittenFiles) {
  SettingsDocument doc;
  ASSERT_TRUE(SettingsDocument::Parse("# comment\r\n\n[a]\r\nurl=x\\ny\r\n"
                                      "; other\n[b]\nkey=\n",
                                      &doc)
                  .ok());
  ASSERT_EQ(2u, doc.sections().size());
  // The file holds a backslash followed by n, which the parser turns into a real line break; the
  // carriage return at the line's end is dropped.
  EXPECT_EQ("x\ny", *doc.Find("a")->Find("url"));
  // A key with nothing after the equals sign is present with an empty value, not missing.
  EXPECT_EQ("", *doc.Find("b")->Find("key"));
}

TEST(SettingsFileTest, ParseRejectsMalformedLines) {
  const char* cases[] = {
      "key=before any section\n",
      "[a]\nno equals sign\n",
      "[a]\n[unclosed\n",
      "[]\n",
  };
  for (const char* text : cases) {
    SettingsDocument doc;
    Status status = SettingsDocument::Parse(text, &doc);
    EXPECT_EQ(EBADMSG, status.code()) << text;
  }
}

TEST(SettingsFileTest, HostileProviderValuesRoundTripThroughTheFile) {
  TestRoot root;
  for (size_t i = 0; i < std::size(kHostile); ++i) {
    std::string name = "p" + std::to_string(i) + kHostile[i];
    std::string value = kHostile[i];
    ORVA_SMS_PROVIDER p = {};
    p.name = &name[0];
    // For an empty string this points at the terminating NUL, so the library gets a valid empty C
    // string.
    p.url = &value[0];
    p.tpl = &value[0];
    p.sep_char = &value[0];
    ASSERT_EQ(0, ORVASmsProviderSet(&p, nullptr)) << name;
  }
  // Nothing a value holds became a section of its own.
  OLIBCSzList* list = ORVASmsProviderEnum();
  ASSERT_NE(nullptr, list);
  // One more than the table, for the default provider in a new file.
  EXPECT_EQ(static_cast<int>(std::size(kHostile)) + 1, list->count);
  OLIBCSzListFree(list);
  for (size_t i = 0; i < std::size(kHostile); ++i) {
    std::string name = "p" + std::to_string(i) + kHostile[i];
    ORVA_SMS_PROVIDER* got = ORVASmsProviderGet(name.c_str());
    ASSERT_NE(nullptr, got) << name;
    // C strings end at a NUL byte; compare what the record can carry.
    std::string expected = kHostile[i].c_str();
    EXPECT_EQ(expected, got->url);
    EXPECT_EQ(expected, got->tpl);
    EXPECT_EQ(expected, got->sep_char);
    ORVASmsProviderFree(got);
  }
  ORVA_SMS_CONF* conf = ORVASmsConfGet();
  ASSERT_NE(nullptr, conf);
  // One value contains "[orvasms]" and "enabled=1" on lines of their own. Written unescaped, it
  // could have switched the setting on.
  EXPECT_EQ(0, conf->enabled);
  ORVASmsConfFree(conf);
}

}  // namespace
}  // namespace orva
