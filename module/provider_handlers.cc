/*
 * Connects the provider requests to their worker methods through the shared frame, which creates
 * the worker and sends the answer. Set and create return a result like the two reading requests,
 * so they use AnswerWithResult; delete has none to return.
 */
#include "module/api_handlers.h"
#include "module/handler_frame.h"

extern "C" {

void ProviderList_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithResult(request, response, &SMSNotifyWebAPI::ProviderList);
}

void ProviderGet_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithResult(request, response, &SMSNotifyWebAPI::ProviderGet);
}

void ProviderSet_v1(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  AnswerWithResult(request, response, &SMSNotifyWebAPI::ProviderSet);
}

void ProviderCreate_v1(ORVA::APIRequest* request,
                       ORVA::APIResponse* response) {
  AnswerWithResult(request, response, &SMSNotifyWebAPI::ProviderCreate);
}

void ProviderDelete_v1(ORVA::APIRequest* request,
                       ORVA::APIResponse* response) {
  AnswerWithoutResult(request, response, &SMSNotifyWebAPI::ProviderDelete);
}

}  // extern "C"
