/*
 * Builds gateway request URLs from a template and checks or adjusts their text. ExpandTemplate
 * passes each value through PercentEncode, so message text can't add parameters to the URL.
 * ReplaceApiIdParam inserts its value as given; IsUnreservedText tells whether such a value would
 * leave the URL's structure intact. IsSendableUrl judges the finished URL.
 */
#include "appliance/url_template.h"

namespace orva {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(const std::string& raw) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size() * 3);
  // The unsigned type keeps bytes from 0x80 up positive, so the table index stays within 0 to 15.
  // Byte 0xE9 gives indexes 14 and 9, hence "%E9".
  for (unsigned char c : raw) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

bool IsUnreservedText(const std::string& value) {
  for (unsigned char c : value) {
    if (!IsUnreserved(c)) return false;
  }
  return true;
}

bool ReplaceApiIdParam(std::string* url, const std::string& api_id) {
  static const std::string kKey = "api_id=";
  size_t pos = url->find(kKey);
  // Skips matches that are only the tail of a longer name, such as "my_api_id=". A match at
  // position 0 ends the search and is refused, as no separator precedes it.
  while (pos != std::string::npos && pos > 0 && (*url)[pos - 1] != '?' &&
         (*url)[pos - 1] != '&') {
    pos = url->find(kKey, pos + 1);
  }
  if (pos == std::string::npos || pos == 0) return false;
  size_t start = pos + kKey.size();
  size_t end = url->find('&', start);
  if (end == std::string::npos) end = url->size();
  url->replace(start, end - start, api_id);
  return true;
}

std::string ExpandTemplate(const std::string& tpl, const TemplateValues& v) {
  struct Placeholder {
    const char* token;
    const std::string* value;
  };
  const Placeholder placeholders[] = {{"@@USER@@", &v.user},
                                      {"@@PASS@@", &v.passwd},
                                      {"@@PHONE@@", &v.phone},
                                      {"@@TEXT@@", &v.text}};
  // One left-to-right pass: a replaced value is never scanned again, so a
  // value that looks like a placeholder stays data.
  std::string out;
  size_t i = 0;
  while (i < tpl.size()) {
    bool replaced = false;
    if (tpl[i] == '@') {
      for (const auto& p : placeholders) {
        std::string token = p.token;
        // Near the end of tpl compare uses only the bytes that remain, so a cut-off token doesn't
        // match and its '@' is copied as ordinary text.
        if (tpl.compare(i, token.size(), token) == 0) {
          out += PercentEncode(*p.value);
          i += token.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += tpl[i++];
  }
  return out;
}

bool IsSendableUrl(const std::string& url) {
  for (unsigned char c : url) {
    // Bytes from 0x80 up pass this test.
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return !url.empty();
}

}  // namespace orva
