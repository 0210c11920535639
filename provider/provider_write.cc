/*
 * Creates, edits and deletes SMS providers. Each request takes the settings lock with true before
 * it reads anything and keeps it until End, so a check and the write that rests on it fall under
 * the same lock. Edit and delete finish with UpdateSMSConf, which repoints the active settings if
 * they name the changed provider; it takes no lock and relies on its caller's. The default
 * provider can be neither edited nor deleted.
 */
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

// Frees the strings of a provider record that lives in a caller's frame.
void FreeProviderTexts(_tag_ORVA_SMS_PROVIDER_* provider) {
  // free ignores null, so a record that was zeroed and only partly filled can be passed. The
  // record itself is not freed.
  free(provider->name);
  free(provider->sep_char);
  free(provider->url);
  free(provider->tpl);
}

}  // namespace

int SMSNotifyWebAPI::ProviderCreate(Json::Value& result) {
  static const char* kParams[] = {"provider_name", "api", "sep_char"};
  int ret = -1;
  int lockFd = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  _tag_ORVA_SMS_PROVIDER_* provider = nullptr;

  if (!LockSettingsFile(*this, true, &lockFd)) goto End;
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load old sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (!CheckRequestParams(kParams, 3)) goto End;
  // Zeroed, so that a text PrepareProviderAttr did not reach is null when End frees the record.
  provider = static_cast<_tag_ORVA_SMS_PROVIDER_*>(
      calloc(1, sizeof(_tag_ORVA_SMS_PROVIDER_)));
  if (provider == nullptr) {
    SMS_LOG("Failed to malloc");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (PrepareProviderAttr(provider) < 0) goto End;
  // The library refuses a name that exists, the built-in gateway's too.
  if (ORVASmsProviderSet(provider, nullptr) < 0) {
    SMS_LOG_PLATFORM("Failed to add provider [%s] configuration!",
                     provider->name);
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  // Json::Value copies the text, so freeing the record at End does not affect the reply.
  result["provider_id"] = provider->name;
  ret = 0;

End:
  ORVASmsConfFree(conf);
  ORVASmsProviderFree(provider);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

int SMSNotifyWebAPI::ProviderSet(Json::Value& result) {
  static const char* kParams[] = {"provider_id", "provider_name", "api",
                                  "sep_char"};
  int ret = -1;
  int lockFd = -1;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  OLIBCSzList* names = nullptr;
  _tag_ORVA_SMS_PROVIDER_ provider;
  // End frees the texts even when a check leaves before PrepareProviderAttr; without the zeroing
  // it would free stray pointers.
  memset(&provider, 0, sizeof(provider));
  std::string currentId;
  std::string newName;

  if (!LockSettingsFile(*this, true, &lockFd)) goto End;
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load old sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  names = ORVASmsProviderEnum();
  if (names == nullptr) {
    SMS_LOG_PLATFORM("ORVASmsProviderEnum failed!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (!CheckRequestParams(kParams, 4)) goto End;
  currentId = request_->GetParam("provider_id", Json::Value()).asString();
  if (currentId == SZ_DEFAULT_PROVIDER) {
    SMS_LOG("Cannot set default SMS provider.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  newName = request_->GetParam("provider_name", Json::Value()).asString();
  // A provider that keeps its name is itself in the list and would be refused as a duplicate.
  // Saving "a" as "a" skips the search; renaming it to "b" is refused when "b" is listed.
  if (newName != currentId) {
    for (int i = 0; i < names->count; ++i) {
      if (newName == names->items[i]) {
        SMS_LOG("Cannot set to existed SMS provider name.");
        SetErrCode(SMS_ERR_PROVIDER_NAME_EXISTS);
        goto End;
      }
    }
  }
  if (PrepareProviderAttr(&provider) < 0) goto End;
  // The second argument is the id being replaced; ProviderCreate passes null there for a new
  // provider.
  if (ORVASmsProviderSet(&provider, currentId.c_str()) < 0) {
    SMS_LOG_PLATFORM("Failed to edit provider [%s->%s] configuration!",
                     currentId.c_str(), newName.c_str());
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (UpdateSMSConf(currentId.c_str(), newName.c_str(), TRUE) < 0) goto End;
  result["provider_id"] = newName;
  ret = 0;

End:
  FreeProviderTexts(&provider);
  OLIBCSzListFree(names);
  ORVASmsConfFree(conf);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

int SMSNotifyWebAPI::ProviderDelete() {
  static const char* kParams[] = {"provider_id"};
  int ret = -1;
  int lockFd = -1;
  int removed;
  _tag_ORVA_SMS_CONF_* conf = nullptr;
  std::string providerId;

  if (!LockSettingsFile(*this, true, &lockFd)) goto End;
  conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to load old sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (!CheckRequestParams(kParams, 1)) goto End;
  providerId = request_->GetParam("provider_id", Json::Value()).asString();
  if (providerId == SZ_DEFAULT_PROVIDER) {
    SMS_LOG("Cannot delete default SMS provider.");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  // Negative is a failure, 0 means no section had this name, and above 0 means it was removed.
  removed = OLIBCFileRemoveSection(SZF_SMS_CONF, providerId.c_str());
  if (removed < 0) {
    SMS_LOG_PLATFORM("Delete provider [%s] failed!", providerId.c_str());
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  if (removed == 0) {
    SMS_LOG_PLATFORM("No such SMS provider [%s].", providerId.c_str());
    SetErrCode(SMS_ERR_NO_SUCH_PROVIDER);
    goto End;
  }
  // If the deleted provider was the active one, the settings fall back to the default and enabled
  // is cleared. A rename passes TRUE and leaves enabled alone.
  if (UpdateSMSConf(providerId.c_str(), SZ_DEFAULT_PROVIDER, FALSE) >= 0) {
    ret = 0;
  }

End:
  ORVASmsConfFree(conf);
  ServerFormHandler::UnlockFile(lockFd);
  return ret;
}

int SMSNotifyWebAPI::UpdateSMSConf(const char* oldId, const char* newId,
                                   BOOL keepEnabled) {
  int ret = -1;
  _tag_ORVA_SMS_CONF_* conf = ORVASmsConfGet();
  if (conf == nullptr) {
    SMS_LOG_PLATFORM("Failed to get sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  // Settings that name another provider need no write: deleting "b" while "a" is active returns 0
  // here.
  if (strcmp(conf->provider_name, oldId) != 0) {
    ret = 0;
    goto End;
  }
  // newId is read after this free, so it must not point into conf. The callers pass a string of
  // their own or a constant.
  free(conf->provider_name);
  conf->provider_name = strdup(newId);
  if (!keepEnabled) conf->enabled = 0;
  if (ORVASmsConfSet(conf) < 0) {
    SMS_LOG_PLATFORM("Failed to update sms configuration!");
    SetErrCode(SMS_ERR_OPERATION_FAILED);
    goto End;
  }
  ret = 0;

End:
  ORVASmsConfFree(conf);
  return ret;
}
