// Controls of the appliance platform for the program that hosts it (the
// WebAPI host, the tests). Modules never call these.
#ifndef ORVA_APPLIANCE_APPLIANCE_H_
#define ORVA_APPLIANCE_APPLIANCE_H_

#include "platform/platform_export.h"

extern "C" {

// Maps every platform path ("/usr/orva/etc/orvasms.conf",
// "/etc/orvainfo.conf", ...) under dir, which must exist. Default "/".
// Call once, before any other platform call. 0 on success, negative on
// failure (last error set).
ORVA_PLATFORM_API int OrvaPlatformSetRoot(const char* dir);

// How long ServerFormHandler::LockFile waits before it fails.
// Default 10000 ms.
ORVA_PLATFORM_API void OrvaPlatformSetLockTimeoutMs(int ms);

// Stops the SMS sender: refuses new messages, waits up to timeout_ms for
// the queued ones to be sent, then stops the worker. 0 when the queue was
// drained, negative when messages were dropped at the deadline.
ORVA_PLATFORM_API int OrvaSmsSenderShutdown(int timeout_ms);

}  // extern "C"

#endif  // ORVA_APPLIANCE_APPLIANCE_H_
