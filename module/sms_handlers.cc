/*
 * Connects the test-message request to its worker method; success carries no data.
 */
#include "module/api_handlers.h"
#include "module/handler_frame.h"

extern "C" {

void SendTestSMS_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithoutResult(request, response, &SMSNotifyWebAPI::SendTestSMS);
}

}  // extern "C"
