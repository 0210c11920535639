// Taking the settings-file lock for a request-level worker method.
#ifndef ORVA_MODULE_SETTINGS_LOCK_H_
#define ORVA_MODULE_SETTINGS_LOCK_H_

#include "module/sms_notify_webapi.h"

// Takes the lock on the settings file, exclusive when write is true, and
// stores its descriptor in *lockFd. On failure logs the refusal, records
// SMS_ERR_LOCK_FAILED on worker and returns false with *lockFd unchanged;
// the caller still passes *lockFd to ServerFormHandler::UnlockFile.
bool LockSettingsFile(SMSNotifyWebAPI& worker, bool write, int* lockFd);

#endif  // ORVA_MODULE_SETTINGS_LOCK_H_
