/*
 * Answers the two read requests for SMS providers: one provider by id, or all of them with their
 * api id. Both take the settings lock with false, where the methods that change settings pass
 * true, and hold it from before the first library read until End. GetProviderData and FindApiId do
 * the loading and take no lock themselves. A failure sets its error code where it occurs and
 * travels up as -1.
 */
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

// The gateway account allowed to see the reserved API id.
const char kReservedApiUser[] = RESERVED_API_USER;
const char kReservedApiId[] = RESERVED_API_ID;

}  // namespace

int SMSNotifyWebAPI::GetProviderData(const char* providerId, Json::Value& out) {
  int ret = -1;
  _tag_ORVA_SMS_PROVIDER_* provider = ORVASmsProviderGet(providerId);
  if (provider == nullptr) {
    SMS_LOG_PLATFORM("Failed to load sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
  } else {
    // The name is also the id, so renaming a provider changes the id that clients must send.
    out["provider_id"] = provider->name;
    out["provider_name"] = provider->name;
    out["url"] = provider->url;
    out["template"] = provider->tpl;
    ret = 0;
  }
  ORVASmsProviderFree(provider);
  return ret;
}

// Returns 0 once the settings could be read, even with no id to show. apiId is then left as it
// was, so the caller clears it first.
int SMSNotifyWebAPI::FindApiId(const char* providerId, char* apiId, int size) {
  int ret = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  _tag_ORVA_SMS_PROVIDER_* provider = nullptr;
  std::string url;
  size_t at, start, end;
  std::string id;

  if (providerId == nullptr || apiId == nullptr || size < 1) {
    SMS_LOG("Failed to find APIID.");
    SetErrCode(SMS_ERR_BAD_PARAMETER);
    return -1;
  }
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  ret = 0;
  // A provider that is gone has no id to show: the settings may still name
  // a gateway whose section was removed.
  provider = ORVASmsProviderGet(providerId);
  if (provider == nullptr) goto End;

  url = provider->url;
  // For "?user=a&api_id=42&to=b" at is 8, start 15 and end 17, which gives "42". The character
  // before must be ? or &, so "my_api_id=42" does not match.
  at = url.find("api_id=");
  if (at == std::string::npos || at == 0 ||
      (url[at - 1] != '?' && url[at - 1] != '&')) {
    goto End;
  }
  start = at + 7;
  end = url.find('&', start);
  id = url.substr(start, end == std::string::npos ? std::string::npos
                                                  : end - start);
  // Other accounts get the same result as for a URL without an id.
  if (strcmp(conf->user, kReservedApiUser) != 0 && id == kReservedApiId) {
    goto End;
  }
  snprintf(apiId, size, "%s", id.c_str());

End:
  ORVASmsConfFree(conf);
  ORVASmsProviderFree(provider);
  return ret;
}

int SMSNotifyWebAPI::ProviderGet(Json::Value& result) {
  static const char* kParams[] = {"provider_id"};
  int ret = -1;
  int lockFd = -1;
  std::string providerId;

  if (!CheckRequestParams(kParams, 1)) goto End;
  providerId = request_->GetParam("provider_id", Json::Value()).asString();
  if (!LockSettingsFile(*this, false, &lockFd)) goto End;
  if (GetProviderData(providerId.c_str(), result) >= 0) ret = 0;

End:
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

int SMSNotifyWebAPI::ProviderList(Json::Value& result) {
  int ret = -1;
  int lockFd = -1;
  OLIBCSzList* names = nullptr;
  char apiId[SMS_API_ID_BUFFER_SIZE];
  memset(apiId, 0, sizeof(apiId));

  if (!LockSettingsFile(*this, false, &lockFd)) goto End;
  names = ORVASmsProviderEnum();
  if (names == nullptr) {
    SMS_LOG_PLATFORM("ORVASmsProviderEnum failed!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  for (int i = 0; i < names->count; ++i) {
    Json::Value entry;
    if (GetProviderData(names->items[i], entry) < 0) goto End;
    // Without this, a provider with no id would show the one of the provider before it.
    memset(apiId, 0, sizeof(apiId));
    if (FindApiId(names->items[i], apiId, sizeof(apiId)) < 0) goto End;
    entry["api_id"] = apiId;
    // The URL would still show an id that FindApiId held back.
    entry.removeMember("url");
    result["provider_info"].append(entry);
  }
  ret = 0;

End:
  OLIBCSzListFree(names);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}
