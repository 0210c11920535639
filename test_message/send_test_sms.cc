#include <stdio.h>
#include <string.h>

#include <string>

#include "module/settings_lock.h"
#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"

namespace {

// "+", an 8-digit country code and a 30-digit number, and the terminator.
const int kPhoneBufferSize = 40;

// Joins prefix, country code and number of a validated phone object.
void FormatPhone(const Json::Value& phone, char* out, size_t size) {
  snprintf(out, size, "%s%s%s", phone.get("prefix", "").asCString(),
           phone.get("code", "").asCString(), phone.get("num", "").asCString());
}

}  // namespace

// Sends through a stored provider with the request's numbers, and with the
// request's API id and account where it carries them. Nothing is stored.
int SMSNotifyWebAPI::SendTestSMS() {
  static const char* kParams[] = {"provider_id", "api_id", "auth",
                                  "phone_info"};
  int ret = -1;
  int lockFd = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  _tag_ORVA_SMS_PROVIDER_* provider = nullptr;
  std::string providerId;
  std::string apiId;
  std::string tpl;
  Json::Value phones;
  char phone1[kPhoneBufferSize];
  char phone2[kPhoneBufferSize];
  _tag_ORVA_SMS_ message;
  memset(phone1, 0, sizeof(phone1));
  memset(phone2, 0, sizeof(phone2));
  memset(&message, 0, sizeof(message));

  if (!LockSettingsFile(*this, false, &lockFd)) goto End;
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load old sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  // Refused before the request is looked at, however malformed it is.
  if (conf->enabled == 0) {
    SMS_LOG("SMS notification is not enabled.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (!CheckRequestParams(kParams, 4)) goto End;

  providerId = request_->GetParam("provider_id", Json::Value()).asString();
  provider = ORVASmsProviderGet(providerId.c_str());
  if (provider == nullptr) {
    SMS_LOG_PLATFORM("Failed to get sms provider [%s] configuration!",
                     providerId.c_str());
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  tpl = provider->tpl;
  if (request_->HasParam("api_id")) {
    apiId = request_->GetParam("api_id", Json::Value()).asString();
    ReplaceApiId(tpl, apiId.c_str());
  }

  phones = request_->GetParam("phone_info", Json::Value());
  FormatPhone(phones[0], phone1, sizeof(phone1));
  if (phones.size() > 1) FormatPhone(phones[1], phone2, sizeof(phone2));

  message.provider_name = strdup(providerId.c_str());
  message.tpl = strdup(tpl.c_str());
  message.phone1 = strdup(phone1);
  message.phone2 = strdup(phone2);
  message.sep_char = strdup(provider->sep_char);
  message.port = provider->port;
  message.https = provider->https;
  // "passwd" without "user" is ignored: the stored account is used whole.
  if (request_->HasParam("user")) {
    message.user =
        strdup(request_->GetParam("user", Json::Value()).asCString());
    message.passwd =
        strdup(request_->GetParam("passwd", Json::Value()).asCString());
  } else {
    message.user = strdup(conf->user);
    message.passwd = strdup(conf->passwd);
  }

  // A message the library does not take (its queue full or stopped) is
  // never sent, so it must not be answered as a success. What the gateway
  // does with a queued one is not waited for.
  if (ORVASmsSendMessageWithoutBlock("TestMail", nullptr, &message, 1, 0) < 0) {
    SMS_LOG_PLATFORM("Failed to send test SMS.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  ret = 0;

End:
  ORVASmsFree(&message);
  ORVASmsConfFree(conf);
  ORVASmsProviderFree(provider);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}
