/*
 * Keeps the worker's error code, preset so that a failure which records none still answers
 * SMS_ERR_UNSPECIFIED.
 */
#include "module/sms_notify_webapi.h"

SMSNotifyWebAPI::SMSNotifyWebAPI(ORVA::APIRequest* request)
    : errCode_(SMS_ERR_UNSPECIFIED), request_(request) {}

SMSNotifyWebAPI::~SMSNotifyWebAPI() {}

void SMSNotifyWebAPI::SetErrCode(int code) { errCode_ = code; }

int SMSNotifyWebAPI::GetErrCode() { return errCode_; }
