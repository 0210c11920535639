/*
 * Runs the request checks named by the caller, in the given order, and stops at the first failure.
 * CheckRequestParams picks a check function by name; that function fetches its own parameters,
 * logs one line if they are bad and returns the verdict. The loop then turns a failed verdict into
 * the error code, so the functions here need no access to the worker.
 */
#include <string.h>

#include <string>

#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"
#include "validation/param_checks.h"

namespace {

const char kReservedSection[] = "orvasms";

// "provider_id" and "provider_name": 1 to 32 bytes, never the reserved
// section name of the settings file.
bool IsProviderName(const ORVA::APIRequest& request, const std::string& key) {
  if (!request.HasParam(key)) return false;
  Json::Value value = request.GetParam(key, Json::Value());
  // The length test comes first because it also establishes that the value is a string before the
  // comparison reads it as one.
  return IsTextOfLength(value, 1, 32) && value.asString() != kReservedSection;
}

bool CheckProviderId(const ORVA::APIRequest& request) {
  if (IsProviderName(request, "provider_id")) return true;
  SMS_LOG("Bad parameter. \"provider_id\"");
  return false;
}

bool CheckProviderName(const ORVA::APIRequest& request) {
  if (IsProviderName(request, "provider_name")) return true;
  SMS_LOG("Bad parameter. \"provider_name\"");
  return false;
}

bool CheckApiId(const ORVA::APIRequest& request) {
  // Absent is accepted, but a present empty string is not, since the minimum length is 1.
  if (!request.HasParam("api_id")) return true;
  if (IsTextOfLength(request.GetParam("api_id", Json::Value()), 1, 64)) {
    return true;
  }
  SMS_LOG("Bad parameter. \"api_id\"");
  return false;
}

// "user" and "passwd": without "user" the stored account is kept, so
// "passwd" alone is not looked at.
bool CheckAuth(const ORVA::APIRequest& request) {
  if (!request.HasParam("user")) return true;
  if (request.HasParam("passwd") &&
      IsTextOfLength(request.GetParam("user", Json::Value()), 1, 32) &&
      IsTextOfLength(request.GetParam("passwd", Json::Value()), 1, 128)) {
    return true;
  }
  SMS_LOG("Bad parameter. {auth}");
  return false;
}

bool CheckMsgInterval(const ORVA::APIRequest& request) {
  // Unlike "api_id" this parameter is required: a missing one falls through to the same log line
  // as a bad one.
  if (request.HasParam("msg_interval")) {
    Json::Value value = request.GetParam("msg_interval", Json::Value());
    // isInt() has to come first, because asInt() throws on a number outside the int range, such as
    // 4294967296.
    if (value.isInt() && value.asInt() >= 0 && value.asInt() <= 10000) {
      return true;
    }
  }
  SMS_LOG("Bad parameter. msg_interval");
  return false;
}

bool CheckSepChar(const ORVA::APIRequest& request) {
  if (request.HasParam("sep_char") &&
      IsTextOfLength(request.GetParam("sep_char", Json::Value()), 1, 1)) {
    return true;
  }
  SMS_LOG("Bad parameter. \"sep_char\"");
  return false;
}

}  // namespace

bool IsTextOfLength(const Json::Value& value, size_t min, size_t max) {
  if (!value.isString()) return false;
  std::string text = value.asString();
  // size() and find() work on the whole std::string, so bytes behind a NUL are counted and the NUL
  // itself is found.
  return text.size() >= min && text.size() <= max &&
         text.find('\0') == std::string::npos;
}

bool SMSNotifyWebAPI::CheckRequestParams(const char** names, int count) {
  // With a count of 0 the names are not read and the request passes.
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    bool passed;
    if (strcmp(name, "provider_id") == 0) {
      passed = CheckProviderId(*request_);
    } else if (strcmp(name, "provider_name") == 0) {
      passed = CheckProviderName(*request_);
    } else if (strcmp(name, "api_id") == 0) {
      passed = CheckApiId(*request_);
    } else if (strcmp(name, "auth") == 0) {
      passed = CheckAuth(*request_);
    } else if (strcmp(name, "msg_interval") == 0) {
      passed = CheckMsgInterval(*request_);
    } else if (strcmp(name, "phone_info") == 0) {
      passed = CheckPhoneInfo(*request_);
    } else if (strcmp(name, "api") == 0) {
      passed = CheckApiParams(*this, *request_);
    } else if (strcmp(name, "sep_char") == 0) {
      passed = CheckSepChar(*request_);
    } else {
      // A mistyped validator name refuses the request instead of silently skipping a check.
      SMS_LOG("Unknown parameter.");
      passed = false;
    }
    if (!passed) {
      SetErrCode(SMS_ERR_BAD_PARAMETER);
      return false;
    }
  }
  return true;
}
