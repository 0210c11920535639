// Turns an HTTP request to the WebAPI entry into the call it asks for:
// which API, version and method, and the method's parameters as JSON.
#ifndef ORVA_SERVER_REQUEST_DECODER_H_
#define ORVA_SERVER_REQUEST_DECODER_H_

#include <json/value.h>

#include <map>
#include <string>

namespace orva {

// JSON deeper than this (arrays and objects nested) is refused.
constexpr int kMaxJsonDepth = 32;

struct ApiCall {
  std::string api;
  int version = 0;
  std::string method;
  Json::Value params{Json::objectValue};
};

// The outcome of decoding; reason says what was wrong, never what the
// request carried, so it may be logged.
struct DecodeStatus {
  bool ok = true;
  std::string reason;
  static DecodeStatus Error(std::string why) { return {false, std::move(why)}; }
};

// Nesting depth of a parsed value: 0 for a scalar, 1 for [] or {}, ...
int JsonDepth(const Json::Value& value);

// Parses text as one strict JSON value (any type at the top, no comments,
// no trailing text, no repeated keys). False when it is not such a value.
bool ParseJson(const std::string& text, Json::Value* out);

// A field of a query string or form body: its JSON value when the text
// parses as JSON, otherwise the text itself as a string.
Json::Value FieldValue(const std::string& text);

// Fields of a query string or form body: "api", "version" and "method"
// pick the call; every other field is a parameter. A field given twice,
// a missing or non-string "api" or "method", a "version" that is not a
// whole number, or a value nested deeper than kMaxJsonDepth is an error.
DecodeStatus DecodeFields(const std::multimap<std::string, std::string>& fields,
                          ApiCall* call);

// A JSON body {"api": ..., "version": ..., "method": ..., "params": {...}};
// "params" may be absent or null. Same rules as DecodeFields, and the body
// must be a JSON object.
DecodeStatus DecodeJsonBody(const std::string& body, ApiCall* call);

// The media type of a Content-Type value, lowercased, without parameters:
// "Application/JSON; charset=utf-8" -> "application/json".
std::string MediaType(const std::string& content_type);

}  // namespace orva

#endif  // ORVA_SERVER_REQUEST_DECODER_H_
