/*
 * Fills a provider record from the request's parameters. The template is checked before the first
 * field is written, so a refusal leaves the record untouched.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"

int SMSNotifyWebAPI::PrepareProviderAttr(_tag_ORVA_SMS_PROVIDER_* provider) {
  std::string sepChar = request_->GetParam("sep_char", Json::Value()).asString();
  std::string url = request_->GetParam("url", Json::Value()).asString();
  std::string tpl = request_->GetParam("template", Json::Value()).asString();

  // Only the template's scheme decides how the gateway is reached.
  bool secure;
  if (tpl.compare(0, 5, "https") == 0) {
    secure = true;
  } else if (tpl.compare(0, 4, "http") == 0) {
    secure = false;
  } else {
    SMS_LOG("Wrong SMS provider template.");
    SetErrCode(SMS_ERR_BAD_PARAMETER);
    return -1;
  }

  std::string name =
      request_->GetParam("provider_name", Json::Value()).asString();
  // The strings are C heap copies because the record owns them. Old pointers are overwritten, not
  // freed.
  provider->name = strdup(name.c_str());
  provider->url = strdup(url.c_str());
  provider->sep_char = strdup(sepChar.c_str());
  provider->tpl = strdup(tpl.c_str());
  provider->https = secure ? 1 : 0;
  provider->port = secure ? 443 : 80;
  return 0;
}
