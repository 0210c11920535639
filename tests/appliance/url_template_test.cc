/*
 * Tests the string helpers that prepare a gateway URL: percent-encoding values, swapping the
 * api_id parameter, filling @@NAME@@ placeholders and judging whether the result can be sent. They
 * work on plain strings, so no root, host or network is set up.
 */
#include "appliance/url_template.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

// Encoding goes byte by byte, so one three-byte UTF-8 character becomes three escapes. The NUL
// case needs its explicit length of 2, or the string would end before it.
TEST(UrlTemplateTest, PercentEncodeKeepsOnlyUnreserved) {
  struct Case {
    std::string raw, encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"100%", "100%25"},
      {"+886912", "%2B886912"},
      {"\xE4\xBD\xA0", "%E4%BD%A0"},
      {std::string("\0\n", 2), "%00%0A"},
      {"@@USER@@", "%40%40USER%40%40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.encoded, PercentEncode(c.raw)) << c.raw;
  }
}

// The name must follow "?" or "&", which is why a bare "api_id=1" stays as it is. The URL is left
// alone when the result is false.
TEST(UrlTemplateTest, ReplaceApiIdParamUsesFirstRealParameter) {
  struct Case {
    std::string url;
    bool replaced;
    std::string result;
  } cases[] = {
      {"http://h/s?api_id=1&to=2", true, "http://h/s?api_id=NEW&to=2"},
      {"http://h/s?a=1&api_id=1", true, "http://h/s?a=1&api_id=NEW"},
      {"http://h/s?api_id=&to=2", true, "http://h/s?api_id=NEW&to=2"},
      // A parameter whose name only ends in "api_id" is skipped.
      {"http://h/s?myapi_id=1&api_id=2", true,
       "http://h/s?myapi_id=1&api_id=NEW"},
      {"http://h/s?api_id=1&api_id=2", true, "http://h/s?api_id=NEW&api_id=2"},
      {"api_id=1", false, "api_id=1"},
      {"http://h/s?user=1", false, "http://h/s?user=1"},
      {"http://h/s?xapi_id=1", false, "http://h/s?xapi_id=1"},
  };
  for (const auto& c : cases) {
    std::string url = c.url;
    EXPECT_EQ(c.replaced, ReplaceApiIdParam(&url, "NEW")) << c.url;
    EXPECT_EQ(c.result, url) << c.url;
  }
}

TEST(UrlTemplateTest, ExpandTemplateEncodesValuesOnce) {
  // The password contains @@TEXT@@, which must come out encoded rather than be filled in by a
  // second pass.
  TemplateValues v{"u ser", "p&ss=@@TEXT@@", "+33612", "hi there"};
  EXPECT_EQ(
      "http://h/"
      "s?u=u%20ser&p=p%26ss%3D%40%40TEXT%40%40&to=%2B33612&t=hi%20there"
      "&again=u%20ser",
      ExpandTemplate("http://h/s?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@"
                     "&again=@@USER@@",
                     v));
  EXPECT_EQ("http://h/@@OTHER@@", ExpandTemplate("http://h/@@OTHER@@", v));
}

TEST(UrlTemplateTest, SendableUrlHasNoSpaceOrControl) {
  EXPECT_TRUE(IsSendableUrl("http://127.0.0.1:80/a?b=c"));
  EXPECT_FALSE(IsSendableUrl(""));
  EXPECT_FALSE(IsSendableUrl("http://h/a b"));
  EXPECT_FALSE(IsSendableUrl("http://h/a\tb"));
  // In a request line, CR LF would end the line and turn the rest into a header.
  EXPECT_FALSE(IsSendableUrl("http://h/a\r\nHost: x"));
  EXPECT_FALSE(IsSendableUrl("http://h/\x7F"));
}

}  // namespace
}  // namespace orva
