/*
 * Turns form fields or a JSON body into an ApiCall. Both decoders parse with ParseJson, check the
 * depth and end in TakeSelector. Form fields go through FieldValue, which falls back to plain
 * text, whereas a body that does not parse is an error. ParseJson runs a stricter scan of its own
 * before JsonCpp sees the text. The call is written only after the checks have passed, so a
 * refused request leaves it untouched.
 */
#include "server/request_decoder.h"

#include <json/reader.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

namespace orva {
namespace {

// Fills the call's selector from the three reserved members.
DecodeStatus TakeSelector(const Json::Value& api, const Json::Value& version,
                          const Json::Value& method, ApiCall* call) {
  if (!api.isString() || api.asString().empty()) {
    return DecodeStatus::Error("missing or non-string \"api\"");
  }
  // In a form, version=1 arrives as a number through FieldValue, while version="1" with the quotes
  // is a string and is refused.
  if (!version.isInt()) {
    return DecodeStatus::Error("\"version\" is not a whole number");
  }
  if (!method.isString() || method.asString().empty()) {
    return DecodeStatus::Error("missing or non-string \"method\"");
  }
  call->api = api.asString();
  call->version = version.asInt();
  call->method = method.asString();
  return DecodeStatus();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// RFC 8259 number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !IsDigit(s[i])) return false;
  // A leading 0 must stand alone: for "0612" i stops at 1, no later branch takes the 6, and the
  // final test compares 1 with 4.
  if (s[i++] != '0') {
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    if (++i >= s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size() || !IsDigit(s[i])) return false;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return i == s.size();
}

// JsonCpp accepts more than JSON even in strict mode (comments, "+1",
// "007"); this refuses text with anything outside strings that JSON does
// not allow, so "+33612" or "0612" stay text and keep every character.
bool HasOnlyJsonTokens(const std::string& text) {
  static const char kNumberChars[] = "0123456789+-.eE";
  static const char kOther[] = " \t\n\r{}[]:,";
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; ++i) {
        // Skips the escaped character, so \" does not end the string. A backslash at the very end
        // moves i past n, which the test below catches like a missing quote.
        if (text[i] == '\\') ++i;
      }
      if (i >= n) return false;
      ++i;
    } else if (c == '-' || IsDigit(c)) {
      size_t end = i;
      // strchr also finds the terminating zero of its list, so a zero byte in the text is ruled
      // out first.
      while (end < n && text[end] != '\0' && strchr(kNumberChars, text[end])) {
        ++end;
      }
      if (!IsJsonNumber(text.substr(i, end - i))) return false;
      i = end;
    } else if ((c != '\0' && strchr(kOther, c)) || (c >= 'a' && c <= 'z')) {
      // Letters are let through for true, false and null. Other words, such as "abc", pass as well
      // and are left for the parser to refuse.
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// A scalar counts 0, [] counts 1 and {"a":[1]} counts 2. The recursion is bounded for parsed text
// because ParseJson limits nesting first.
int JsonDepth(const Json::Value& value) {
  if (!value.isArray() && !value.isObject()) return 0;
  int deepest = 0;
  for (const Json::Value& member : value) {
    deepest = std::max(deepest, JsonDepth(member));
  }
  return deepest + 1;
}

bool ParseJson(const std::string& text, Json::Value* out) {
  if (!HasOnlyJsonTokens(text)) return false;
  Json::CharReaderBuilder builder;
  // Strict mode also refuses text after the value, so a field "12 abc" stays text, and an object
  // that repeats a key.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["strictRoot"] = false;  // a field may be a bare number or string
  builder["stackLimit"] = 256;    // bounds the parser's recursion
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value,
                       nullptr)) {
      return false;
    }
  } catch (const Json::Exception&) {  // nesting beyond the stack limit
    return false;
  }
  *out = std::move(value);
  return true;
}

Json::Value FieldValue(const std::string& text) {
  Json::Value value;
  // "612" becomes a number and "true" a boolean, while "0612" and "hello" stay text.
  if (ParseJson(text, &value)) return value;
  return Json::Value(text);
}

DecodeStatus DecodeFields(const std::multimap<std::string, std::string>& fields,
                          ApiCall* call) {
  Json::Value api, version, method;
  Json::Value params(Json::objectValue);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (fields.count(it->first) > 1) {
      return DecodeStatus::Error("field given more than once");
    }
    Json::Value value = FieldValue(it->second);
    if (JsonDepth(value) > kMaxJsonDepth) {
      return DecodeStatus::Error("JSON nested too deeply");
    }
    // API and method names are names, whatever JSON they resemble
    // ("method=null", "method=true"); a quoted name is taken unquoted.
    if (it->first == "api") {
      api = value.isString() ? value : Json::Value(it->second);
    } else if (it->first == "version") {
      version = std::move(value);
    } else if (it->first == "method") {
      method = value.isString() ? value : Json::Value(it->second);
    } else {
      params[it->first] = std::move(value);
    }
  }
  DecodeStatus status = TakeSelector(api, version, method, call);
  if (status.ok) call->params = std::move(params);
  return status;
}

DecodeStatus DecodeJsonBody(const std::string& body, ApiCall* call) {
  Json::Value root;
  if (!ParseJson(body, &root)) {
    return DecodeStatus::Error("body is not JSON");
  }
  if (!root.isObject()) {
    return DecodeStatus::Error("body is not a JSON object");
  }
  // The depth here includes the outer object and params, so a parameter has two levels fewer than
  // as a form field.
  if (JsonDepth(root) > kMaxJsonDepth) {
    return DecodeStatus::Error("JSON nested too deeply");
  }
  Json::Value params = root.get("params", Json::Value());
  // A missing or null "params" gives the handler an empty object, as a form without parameters
  // does.
  if (params.isNull()) params = Json::Value(Json::objectValue);
  if (!params.isObject()) {
    return DecodeStatus::Error("\"params\" is not an object");
  }
  DecodeStatus status = TakeSelector(root.get("api", Json::Value()),
                                     root.get("version", Json::Value()),
                                     root.get("method", Json::Value()), call);
  if (status.ok) call->params = std::move(params);
  return status;
}

std::string MediaType(const std::string& content_type) {
  // Without a semicolon find gives npos and the whole text is kept. "Application/JSON;
  // charset=utf-8" ends up as "application/json".
  std::string type = content_type.substr(0, content_type.find(';'));
  // isspace is undefined for negative values, which a plain char above 127 can be, hence the cast.
  while (!type.empty() &&
         std::isspace(static_cast<unsigned char>(type.back()))) {
    type.pop_back();
  }
  size_t start = 0;
  while (start < type.size() &&
         std::isspace(static_cast<unsigned char>(type[start]))) {
    ++start;
  }
  type = type.substr(start);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return type;
}

}  // namespace orva
