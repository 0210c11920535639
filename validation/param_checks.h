// The checks behind CheckRequestParams, one per validator name. Each reads
// its parameters afresh from the request, logs its one failure line and
// returns false on the first failed test; CheckRequestParams records the
// error code.
#ifndef ORVA_VALIDATION_PARAM_CHECKS_H_
#define ORVA_VALIDATION_PARAM_CHECKS_H_

#include <json/value.h>

#include <string>

#include "module/sms_notify_webapi.h"
#include "platform/webapi.h"

// True when value is a JSON string of min to max bytes holding no NUL byte.
// A NUL would end the text early once it is handed on as a C string, so a
// value such as "clickatell\u0000x" would act as "clickatell".
bool IsTextOfLength(const Json::Value& value, size_t min, size_t max);

// "url" and "template" ("api").
bool CheckApiParams(SMSNotifyWebAPI& worker, const ORVA::APIRequest& request);

// "phone_info".
bool CheckPhoneInfo(const ORVA::APIRequest& request);

#endif  // ORVA_VALIDATION_PARAM_CHECKS_H_
