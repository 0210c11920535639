// The module's exported entry points: the API table and its handlers.
#ifndef ORVA_MODULE_API_HANDLERS_H_
#define ORVA_MODULE_API_HANDLERS_H_

#include "platform/webapi.h"
#include "platform/webapi_table.h"

// Keeps a symbol visible outside the module even when the build hides symbols by default.
#define SMS_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {

// This extern declaration is needed: a const array at namespace scope otherwise has internal
// linkage in C++, and the definition of gTable would stay private to its source.
SMS_MODULE_EXPORT extern const ORVA_API_ENTRY gTable[];
SMS_MODULE_EXPORT const ORVA_API_ENTRY* GetAPITable(void);

// Each handler must keep the ORVA_API_HANDLER signature, or its row in gTable no longer compiles.
SMS_MODULE_EXPORT void SendTestSMS_v1(ORVA::APIRequest* request,
                                      ORVA::APIResponse* response);
SMS_MODULE_EXPORT void ConfGet_v1(ORVA::APIRequest* request,
                                  ORVA::APIResponse* response);
SMS_MODULE_EXPORT void ConfSet_v1(ORVA::APIRequest* request,
                                  ORVA::APIResponse* response);

SMS_MODULE_EXPORT void ProviderList_v1(ORVA::APIRequest* request,
                                       ORVA::APIResponse* response);
SMS_MODULE_EXPORT void ProviderGet_v1(ORVA::APIRequest* request,
                                      ORVA::APIResponse* response);
SMS_MODULE_EXPORT void ProviderSet_v1(ORVA::APIRequest* request,
                                      ORVA::APIResponse* response);
SMS_MODULE_EXPORT void ProviderCreate_v1(ORVA::APIRequest* request,
                                         ORVA::APIResponse* response);
// Unlike the other provider handlers, this one answers success with JSON null.
SMS_MODULE_EXPORT void ProviderDelete_v1(ORVA::APIRequest* request,
                                         ORVA::APIResponse* response);

}  // extern "C"

#endif  // ORVA_MODULE_API_HANDLERS_H_
