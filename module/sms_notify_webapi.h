// The per-request worker of the SMS notification WebAPI module.
//
// One SMSNotifyWebAPI lives on a handler's stack for one request. Each
// request-level method takes the settings-file lock, obtains what it needs
// from the SMS settings library, checks the request, acts, and on every
// path frees what it obtained before releasing the lock. A method returns
// 0 (or true) on success and -1 (or false) on failure; the operation that
// detects a failure logs it once and records its code with SetErrCode.
#ifndef ORVA_MODULE_SMS_NOTIFY_WEBAPI_H_
#define ORVA_MODULE_SMS_NOTIFY_WEBAPI_H_

#include <json/value.h>

#include <string>

#include "platform/orva_types.h"
#include "platform/sms_records.h"
#include "platform/webapi.h"

enum {
  SMS_ERR_BAD_PARAMETER = 4631,
  SMS_ERR_OPERATION_FAILED = 4632,
  SMS_ERR_NO_SUCH_PROVIDER = 4633,
  SMS_ERR_PROVIDER_NAME_EXISTS = 4634,
  SMS_ERR_LOCK_FAILED = 4635,
  SMS_ERR_UNSPECIFIED = 4660,
};

// The settings file and the system information file, as the platform
// names them.
#define SZF_SMS_CONF "/usr/orva/etc/orvasms.conf"
#define SZF_ORVA_INFO "/etc/orvainfo.conf"

// The built-in provider: it can be neither edited nor deleted, and the
// settings fall back to it when their provider is deleted.
#define SZ_DEFAULT_PROVIDER "clickatell"

// Capacity of the buffer that receives an API id to show.
#define SMS_API_ID_BUFFER_SIZE 64

class SMSNotifyWebAPI {
 public:
  explicit SMSNotifyWebAPI(ORVA::APIRequest* request);
  ~SMSNotifyWebAPI();

  SMSNotifyWebAPI(const SMSNotifyWebAPI&) = delete;
  SMSNotifyWebAPI& operator=(const SMSNotifyWebAPI&) = delete;

  void SetErrCode(int code);
  int GetErrCode();

  // Providers ("ORVA.Core.Notification.SMS.Provider").
  int ProviderList(Json::Value& result);
  int ProviderGet(Json::Value& result);
  int GetProviderData(const char* providerId, Json::Value& out);
  int FindApiId(const char* providerId, char* apiId, int size);
  int PrepareProviderAttr(_tag_ORVA_SMS_PROVIDER_* provider);
  int ProviderCreate(Json::Value& result);
  int ProviderSet(Json::Value& result);
  int ProviderDelete();
  int UpdateSMSConf(const char* oldId, const char* newId, BOOL keepEnabled);

  // Settings ("ORVA.Core.Notification.SMS.Conf").
  int ConfGet(Json::Value& result);
  void MakePhoneInfo(_tag_ORVA_SMS_CONF_* conf, Json::Value& phones);
  void MakePhoneObject(const char* prefix, const char* code,
                       const char* number, Json::Value& phones);
  int ConfSet();
  int EnableSMSConfSet();
  int DisableSMSConfSet();

  // Test message ("ORVA.Core.Notification.SMS").
  int SendTestSMS();
  int ReplaceApiId(std::string& tpl, const char* apiId);

  // Request validation.
  bool CheckRequestParams(const char** names, int count);
  int CountSMSAPIParams(std::string& text);
  bool CheckSMSTplParams(std::string& tpl);

 private:
  int errCode_;
  ORVA::APIRequest* request_;
};

#endif  // ORVA_MODULE_SMS_NOTIFY_WEBAPI_H_
