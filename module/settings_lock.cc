/*
 * Turns a refused settings-file lock into an error code that the handler frame can send to the
 * client.
 */
#include "module/settings_lock.h"

#include "module/sms_log.h"
#include "platform/server_form_handler.h"

bool LockSettingsFile(SMSNotifyWebAPI& worker, bool write, int* lockFd) {
  if (ServerFormHandler::LockFile(SZF_SMS_CONF, write, lockFd)) return true;
  SMS_LOG("Failed to lock [%s]", SZF_SMS_CONF);
  worker.SetErrCode(SMS_ERR_LOCK_FAILED);
  return false;
}
