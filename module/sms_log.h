// The module's one log form: syslog at priority 3, beginning with the
// source file name and line. SMS_LOG_PLATFORM appends the platform's
// last-error triple, read right after the failing call.
#ifndef ORVA_MODULE_SMS_LOG_H_
#define ORVA_MODULE_SMS_LOG_H_

#include <syslog.h>

#include "platform/orva_libc.h"

#define SMS_LOG(fmt, ...) \
  syslog(LOG_ERR, "%s:%d " fmt, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

#define SMS_LOG_PLATFORM(fmt, ...)                                  \
  do {                                                              \
    int oerrCode = OLIBCErrGet();                                   \
    const char* oerrFile = OLIBCErrorGetFile();                     \
    int oerrLine = OLIBCErrorGetLine();                             \
    SMS_LOG(fmt "[0x%04X %s:%d]", ##__VA_ARGS__, oerrCode,          \
            oerrFile != nullptr ? oerrFile : "", oerrLine);         \
  } while (0)

#endif  // ORVA_MODULE_SMS_LOG_H_
