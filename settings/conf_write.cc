#include <stdlib.h>
#include <string.h>

#include <string>

#include "module/settings_lock.h"
#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"

namespace {

// A member of a validated phone object; an absent one counts as empty.
std::string PhoneMember(const Json::Value& phone, const char* name) {
  return phone.get(name, "").asString();
}

}  // namespace

int SMSNotifyWebAPI::ConfSet() {
  int ret = -1;
  int lockFd = -1;
  Json::Value enable;

  // The lock comes first: a request that is also malformed still reports a
  // lock that could not be taken.
  if (!LockSettingsFile(*this, true, &lockFd)) goto End;
  enable = request_->GetParam("enable_sms", Json::Value());
  if (!request_->HasParam("enable_sms") || !enable.isBool()) {
    SMS_LOG("Bad parameter. enable_sms");
    SetErrCode(SMS_ERR_BAD_PARAMETER);
    goto End;
  }
  if ((enable.asBool() ? EnableSMSConfSet() : DisableSMSConfSet()) >= 0) {
    ret = 0;
  }

End:
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

// Writes the provider's API id, then the two prefix keys, then the
// settings. A failing write stops the sequence and leaves the earlier ones
// in place: the settings record changes only in the last step.
int SMSNotifyWebAPI::EnableSMSConfSet() {
  static const char* kParams[] = {"provider_name", "api_id", "auth",
                                  "msg_interval", "phone_info"};
  int ret = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  _tag_ORVA_SMS_CONF_* stored = nullptr;
  std::string apiId;
  Json::Value phones;
  Json::Value phone;
  Json::ArrayIndex count;
  std::string prefix;

  if (!CheckRequestParams(kParams, 5)) goto End;
  conf =
      static_cast<_tag_ORVA_SMS_CONF_*>(calloc(1, sizeof(_tag_ORVA_SMS_CONF_)));
  if (conf == nullptr) {
    SMS_LOG("Failed to malloc");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  conf->enabled = 1;
  conf->provider_name = strdup(
      request_->GetParam("provider_name", Json::Value()).asString().c_str());
  conf->msg_interval =
      request_->GetParam("msg_interval", Json::Value()).asInt();

  // Without "user" the stored account is kept, password included.
  if (request_->HasParam("user")) {
    conf->user =
        strdup(request_->GetParam("user", Json::Value()).asString().c_str());
    conf->passwd =
        strdup(request_->GetParam("passwd", Json::Value()).asString().c_str());
  } else {
    stored = ORVASmsConfGet();
    if (stored == nullptr) {
      SMS_LOG_PLATFORM("Failed to load old sms configuration!");
      SetErrCode(SMS_ERR_OPERATION_FAILED);
      goto End;
    }
    conf->user = strdup(stored->user);
    conf->passwd = strdup(stored->passwd);
  }

  if (request_->HasParam("api_id")) {
    apiId = request_->GetParam("api_id", Json::Value()).asString();
    if (!apiId.empty() &&
        ORVASmsTemplateReplaceApiId(conf->provider_name, apiId.c_str()) < 0) {
      SMS_LOG_PLATFORM("Failed to set Api_id.");
      SetErrCode(SMS_ERR_OPERATION_FAILED);
      goto End;
    }
  }

  phones = request_->GetParam("phone_info", Json::Value());
  count = phones.size();
  phone = phones[0];
  conf->phone1_code = strdup(PhoneMember(phone, "code").c_str());
  conf->phone1_num = strdup(PhoneMember(phone, "num").c_str());
  prefix = PhoneMember(phone, "prefix");
  if (OLIBCINFOSetKeyValue("sms_phone1_prefix", prefix.c_str()) != 0) {
    SMS_LOG_PLATFORM("Failed to set primary phone prefix.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }

  // Entries past the second are ignored; a single phone clears the second.
  if (count >= 2) {
    phone = phones[1];
    prefix = PhoneMember(phone, "prefix");
    conf->phone2_code = strdup(PhoneMember(phone, "code").c_str());
    conf->phone2_num = strdup(PhoneMember(phone, "num").c_str());
  } else {
    prefix = "";
    conf->phone2_code = strdup("");
    conf->phone2_num = strdup("");
  }
  if (OLIBCINFOSetKeyValue("sms_phone2_prefix", prefix.c_str()) != 0) {
    SMS_LOG_PLATFORM("Failed to set secondary phone prefix.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }

  if (ORVASmsConfSet(conf) < 0) {
    SMS_LOG_PLATFORM("Failed to set sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  ret = 0;

End:
  ORVASmsConfFree(conf);
  ORVASmsConfFree(stored);
  return ret;
}

// Changes only the stored "enabled"; the request's other parameters are
// neither checked nor used.
int SMSNotifyWebAPI::DisableSMSConfSet() {
  int ret = -1;
  _tag_ORVA_SMS_CONF_* conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to get sms original configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  conf->enabled = 0;
  if (ORVASmsConfSet(conf) < 0) {
    SMS_LOG_PLATFORM("Failed to set sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  ret = 0;

End:
  ORVASmsConfFree(conf);
  return ret;
}
