#include <string.h>

#include "module/settings_lock.h"
#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"

namespace {

// Holds a stored prefix ("" or "+") and its terminator, with room to spare.
const int kPrefixBufferSize = 8;

}  // namespace

int SMSNotifyWebAPI::ConfGet(Json::Value& result) {
  int ret = -1;
  int lockFd = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  char apiId[SMS_API_ID_BUFFER_SIZE];
  Json::Value phones(Json::arrayValue);
  memset(apiId, 0, sizeof(apiId));

  if (!LockSettingsFile(*this, false, &lockFd)) goto End;
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (FindApiId(conf->provider_name, apiId, sizeof(apiId)) < 0) goto End;

  // Nothing below can fail, so a failed read leaves result untouched. The
  // password is never reported.
  result["enable_sms"] = conf->enabled == 1;
  result["provider_name"] = conf->provider_name;
  result["api_id"] = apiId;
  result["user"] = conf->user;
  result["msg_interval"] = conf->msg_interval;
  MakePhoneInfo(conf, phones);
  result["phone_info"] = phones;
  ret = 0;

End:
  ORVASmsConfFree(conf);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

void SMSNotifyWebAPI::MakePhoneInfo(_tag_ORVA_SMS_CONF_* conf,
                                    Json::Value& phones) {
  char prefix[kPrefixBufferSize];
  memset(prefix, 0, sizeof(prefix));
  if (conf == nullptr) return;

  // A missing or unreadable key is an empty prefix; the buffer is not
  // trusted after such a read.
  const char* prefix1 = OLIBCFileGetKeyValue(SZF_ORVA_INFO, "sms_phone1_prefix",
                                             prefix, sizeof(prefix), 0) > 0
                            ? prefix
                            : "";
  MakePhoneObject(prefix1, conf->phone1_code, conf->phone1_num, phones);

  // The same buffer serves the second key, so a failed read must not leave
  // the first prefix standing in for the second.
  const char* prefix2 = OLIBCFileGetKeyValue(SZF_ORVA_INFO, "sms_phone2_prefix",
                                             prefix, sizeof(prefix), 0) > 0
                            ? prefix
                            : "";
  MakePhoneObject(prefix2, conf->phone2_code, conf->phone2_num, phones);
}

void SMSNotifyWebAPI::MakePhoneObject(const char* prefix, const char* code,
                                      const char* number, Json::Value& phones) {
  Json::Value phone(Json::objectValue);
  phone["prefix"] = prefix != nullptr ? prefix : "";
  phone["code"] = code != nullptr ? code : "";
  phone["num"] = number != nullptr ? number : "";
  phones.append(phone);
}
