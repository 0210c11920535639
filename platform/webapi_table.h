// The table through which a WebAPI module hands its methods to the
// framework.
#ifndef ORVA_PLATFORM_WEBAPI_TABLE_H_
#define ORVA_PLATFORM_WEBAPI_TABLE_H_

#include <stdint.h>

#include "platform/webapi.h"

extern "C" {

typedef void (*ORVA_API_HANDLER)(ORVA::APIRequest* request,
                                 ORVA::APIResponse* response);

// One row: requests for (api, version, method) go to handler. A table ends
// with a row whose fields are all zero.
typedef struct _tag_ORVA_API_ENTRY_ {
  const char* api;
  int version;
  const char* method;
  ORVA_API_HANDLER handler;
} ORVA_API_ENTRY;

// The entry point every module exports under this name.
typedef const ORVA_API_ENTRY* (*ORVA_GET_API_TABLE)(void);

}  // extern "C"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ORVA_API_ENTRY) == 16, "API table row");
#endif

#endif  // ORVA_PLATFORM_WEBAPI_TABLE_H_
