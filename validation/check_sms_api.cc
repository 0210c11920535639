/*
 * Checks the gateway URL and the message template as a pair. CheckApiParams holds both to one
 * pattern, compares their "=" counts, tests the range and finally looks for the placeholders in
 * the template. The first step that fails logs its line and ends the check, so the order decides
 * which message appears.
 */
#include <string>

#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"
#include "validation/param_checks.h"

namespace {

// Scheme, host, optional port, a path without "?", then a query that starts
// with one name=value pair.
const char kSmsUrlPattern[] =
    "(http|https)://([A-Za-z0-9.-]+)(:\\d+)?[^\\?]*(\\?(\\w*)=([^&]*)(&.*)?)";

// Both limits are themselves allowed.
const int kMinApiParams = 4;
const int kMaxApiParams = 10;

bool IsSmsUrl(const Json::Value& value) {
  return IsTextOfLength(value, 1, 500) &&
         ORVA::APIValidator::CheckRegex(value.asString(), kSmsUrlPattern);
}

}  // namespace

bool CheckApiParams(SMSNotifyWebAPI& worker, const ORVA::APIRequest& request) {
  Json::Value url = request.GetParam("url", Json::Value());
  Json::Value tpl = request.GetParam("template", Json::Value());
  if (!request.HasParam("url") || !url.isString() ||
      !request.HasParam("template") || !tpl.isString() || !IsSmsUrl(url) ||
      !IsSmsUrl(tpl)) {
    SMS_LOG("Bad parameter. \"url\" or \"template\"");
    return false;
  }

  std::string urlText = url.asString();
  std::string tplText = tpl.asString();
  int urlCount = worker.CountSMSAPIParams(urlText);
  int tplCount = worker.CountSMSAPIParams(tplText);
  if (urlCount != tplCount) {
    SMS_LOG("Parameters in SMS URL[%d] and template[%d] are not the same.",
            urlCount, tplCount);
    return false;
  }
  // The counts are equal by now, so testing one covers both texts.
  if (urlCount < kMinApiParams || urlCount > kMaxApiParams) {
    SMS_LOG("Parameters[%d] in SMS URL should be between [%d ~ %d].",
            urlCount, kMinApiParams, kMaxApiParams);
    return false;
  }
  return worker.CheckSMSTplParams(tplText);
}

int SMSNotifyWebAPI::CountSMSAPIParams(std::string& text) {
  int count = 0;
  // The search begins at pos + 1, so "a=b=c" gives 2 but "==" gives 1.
  size_t pos = 0;
  // Every "=" counts, except one that opens the text.
  while ((pos = text.find('=', pos + 1)) != std::string::npos) ++count;
  return count;
}

bool SMSNotifyWebAPI::CheckSMSTplParams(std::string& tpl) {
  static const char* const kPlaceholders[] = {"@@USER@@", "@@PASS@@",
                                              "@@PHONE@@", "@@TEXT@@"};
  // Array order decides which missing placeholder is named when several are absent.
  for (const char* placeholder : kPlaceholders) {
    if (tpl.find(placeholder) == std::string::npos) {
      SMS_LOG("Lack of necessary parameter: [%s].", placeholder);
      // Set here too, so a direct caller gets the code; CheckRequestParams sets the same one
      // again.
      SetErrCode(SMS_ERR_BAD_PARAMETER);
      return false;
    }
  }
  return true;
}
