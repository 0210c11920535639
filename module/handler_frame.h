// The frame every handler shares: one worker on the stack, then exactly one
// answer. A negative status answers the worker's error code and JSON null,
// never a partly filled result.
#ifndef ORVA_MODULE_HANDLER_FRAME_H_
#define ORVA_MODULE_HANDLER_FRAME_H_

#include <json/value.h>

#include "module/sms_notify_webapi.h"
#include "platform/webapi.h"

inline void AnswerWithResult(ORVA::APIRequest* request,
                             ORVA::APIResponse* response,
                             int (SMSNotifyWebAPI::*method)(Json::Value&)) {
  SMSNotifyWebAPI worker(request);
  Json::Value result;
  if ((worker.*method)(result) < 0) {
    response->SetError(worker.GetErrCode(), Json::Value());
    return;
  }
  response->SetSuccess(result);
}

inline void AnswerWithoutResult(ORVA::APIRequest* request,
                                ORVA::APIResponse* response,
                                int (SMSNotifyWebAPI::*method)()) {
  SMSNotifyWebAPI worker(request);
  if ((worker.*method)() < 0) {
    response->SetError(worker.GetErrCode(), Json::Value());
    return;
  }
  response->SetSuccess(Json::Value());
}

#endif  // ORVA_MODULE_HANDLER_FRAME_H_
