// The WebAPI framework's request, response and validator, as the module
// sees them.
#ifndef ORVA_PLATFORM_WEBAPI_H_
#define ORVA_PLATFORM_WEBAPI_H_

#include <json/value.h>

#include <string>

#include "platform/platform_export.h"

namespace ORVA {

// The decoded parameters of one request, a JSON object whose members keep
// the JSON types the client gave them.
class ORVA_PLATFORM_API APIRequest {
 public:
  // REQUIRES: params is a JSON object (null is taken as an empty object).
  explicit APIRequest(Json::Value params);

  // True when the request carries a parameter of that name, whatever its
  // value (JSON null included).
  bool HasParam(const std::string& name) const;

  // The parameter's value, or a copy of def when it is absent.
  Json::Value GetParam(const std::string& name, const Json::Value& def) const;

 private:
  Json::Value params_;
};

// The answer of one request. A handler calls exactly one of SetSuccess and
// SetError; the framework reads the outcome back.
class ORVA_PLATFORM_API APIResponse {
 public:
  enum class State { kUnset, kSuccess, kError, kConflict };

  void SetSuccess(const Json::Value& data);
  void SetError(int code, const Json::Value& data);

  // kConflict when the handler answered more than once.
  State state() const { return state_; }
  int error_code() const { return error_code_; }
  const Json::Value& data() const { return data_; }

 private:
  void Record(State state, int code, const Json::Value& data);

  State state_ = State::kUnset;
  int error_code_ = 0;
  Json::Value data_;
};

class ORVA_PLATFORM_API APIValidator {
 public:
  // True when the whole of value matches pattern (RE2 syntax; \d, \w and
  // \? as in Perl). A pattern that does not compile matches nothing.
  // Each pattern is compiled once and kept for the life of the process.
  static bool CheckRegex(const std::string& value, const char* pattern);

  // True when every byte of value is an ASCII decimal digit.
  static bool IsDigit(const std::string& value);
};

}  // namespace ORVA

#endif  // ORVA_PLATFORM_WEBAPI_H_
