/*
 * Decides whether "phone_info" holds usable numbers and logs one line when it does not.
 * CheckPhoneInfo fetches the array, then requires a full number in the first entry and lets the
 * second be blank. The small helpers give a silent verdict and leave the logging to their callers,
 * which keeps it to one line for each refusal.
 */
#include <string>

#include "module/sms_log.h"
#include "validation/param_checks.h"

namespace {

// With a "+" in front, the longest number has 1 + 8 + 30 = 39 characters.
const size_t kMaxCodeBytes = 8;
const size_t kMaxNumBytes = 30;

// A phone element has "prefix", "code" and "num", all JSON strings.
bool HasPhoneMembers(const Json::Value& phone) {
  // Member access needs a JSON object, so callers test isObject() first.
  for (const char* member : {"prefix", "code", "num"}) {
    if (!phone.isMember(member) || !phone[member].isString()) return false;
  }
  return true;
}

bool IsPrefix(const std::string& prefix) { return prefix == "" || prefix == "+"; }

bool IsDigits(const std::string& text, size_t min, size_t max) {
  if (text.size() < min || text.size() > max) return false;
  // An empty text gets here only when min is 0, and is accepted without asking IsDigit.
  return text.empty() || ORVA::APIValidator::IsDigit(text);
}

bool CheckPrimaryPhone(const Json::Value& phones) {
  if (phones.size() == 0 || !phones[0].isObject() ||
      !HasPhoneMembers(phones[0])) {
    SMS_LOG("Bad parameter. {phone1}");
    return false;
  }
  const Json::Value& phone = phones[0];
  if (!IsPrefix(phone["prefix"].asString())) {
    SMS_LOG("Bad parameter. \"prefix\"");
    return false;
  }
  if (!IsDigits(phone["code"].asString(), 1, kMaxCodeBytes) ||
      !IsDigits(phone["num"].asString(), 1, kMaxNumBytes)) {
    SMS_LOG("Bad parameter. {phone1}");
    return false;
  }
  return true;
}

// The secondary phone may be all empty; with "+" it needs code and number.
bool CheckSecondaryPhone(const Json::Value& phones) {
  // Needs at least two entries: CheckPhoneInfo has ruled out none and one before the call.
  const Json::Value& phone = phones[1];
  if (!phone.isObject() || !HasPhoneMembers(phone)) {
    SMS_LOG("Bad parameter. {phone2}");
    return false;
  }
  std::string prefix = phone["prefix"].asString();
  if (!IsPrefix(prefix)) {
    SMS_LOG("Bad parameter. \"prefix\"");
    return false;
  }
  std::string code = phone["code"].asString();
  std::string num = phone["num"].asString();
  // Without "+", either part may be blank, so "" and "42" pass; "+" with code "44" and no number
  // fails.
  if (!IsDigits(code, 0, kMaxCodeBytes) || !IsDigits(num, 0, kMaxNumBytes) ||
      (prefix == "+" && (code.empty() || num.empty()))) {
    SMS_LOG("Bad parameter. {phone2}");
    return false;
  }
  return true;
}

}  // namespace

bool CheckPhoneInfo(const ORVA::APIRequest& request) {
  Json::Value phones = request.GetParam("phone_info", Json::Value());
  if (!request.HasParam("phone_info") || !phones.isArray()) {
    SMS_LOG("Bad parameter. [phone_info]");
    return false;
  }
  if (!CheckPrimaryPhone(phones)) return false;
  return phones.size() == 1 || CheckSecondaryPhone(phones);
}
