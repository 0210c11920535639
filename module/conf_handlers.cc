/*
 * Connects the settings requests to their worker methods through the shared frame; only the get
 * request returns data on success.
 */
#include "module/api_handlers.h"
#include "module/handler_frame.h"

extern "C" {

void ConfGet_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithResult(request, response, &SMSNotifyWebAPI::ConfGet);
}

void ConfSet_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithoutResult(request, response, &SMSNotifyWebAPI::ConfSet);
}

}  // extern "C"
