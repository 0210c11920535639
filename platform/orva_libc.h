// The platform's core library: the last-error triple, sectioned key=value
// files and the system information file "/etc/orvainfo.conf".
#ifndef ORVA_PLATFORM_ORVA_LIBC_H_
#define ORVA_PLATFORM_ORVA_LIBC_H_

#include "platform/platform_export.h"
#include "platform/sms_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// The code, source file and line of the last failure of a platform call on
// this thread. Read them right after the failing call.
ORVA_PLATFORM_API int OLIBCErrGet(void);
ORVA_PLATFORM_API const char* OLIBCErrorGetFile(void);
ORVA_PLATFORM_API int OLIBCErrorGetLine(void);

// Reads key of the key=value file path into buf (size bytes, always
// NUL-terminated; a longer value is cut). flags must be 0.
// Positive when the value was copied; 0 when the key or file is absent;
// negative on failure.
ORVA_PLATFORM_API int OLIBCFileGetKeyValue(const char* path, const char* key,
                                           char* buf, int size, int flags);

// Stores key=value in the system information file, creating the file or
// the key when missing. 0 on success, anything else is failure.
ORVA_PLATFORM_API int OLIBCINFOSetKeyValue(const char* key, const char* value);

// Removes section from the sectioned file path. Positive when removed, 0
// when there is no such section, negative on failure.
// REQUIRES: the settings-file lock held exclusively for the settings file.
ORVA_PLATFORM_API int OLIBCFileRemoveSection(const char* path,
                                             const char* section);

// Frees a string list and its strings; accepts null.
ORVA_PLATFORM_API void OLIBCSzListFree(OLIBCSzList* list);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // ORVA_PLATFORM_ORVA_LIBC_H_
