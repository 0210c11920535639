// The SMS settings library: the notification settings and the provider
// definitions of the settings file "/usr/orva/etc/orvasms.conf", and the
// hand-over of messages for sending.
//
// Records and lists returned here are new heap blocks owned by the caller,
// who releases them with the matching free operation (each accepts null).
// Storing operations copy what they keep; the record stays the caller's.
// Every failure leaves its reason in the last-error triple (orva_libc.h).
// REQUIRES: the caller holds the settings-file lock (server_form_handler.h),
// exclusive for the storing operations.
#ifndef ORVA_PLATFORM_ORVA_SMS_H_
#define ORVA_PLATFORM_ORVA_SMS_H_

#include "platform/platform_export.h"
#include "platform/sms_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// The stored settings, or null on failure.
ORVA_PLATFORM_API ORVA_SMS_CONF* ORVASmsConfGet(void);

// Stores every field of conf as the settings. 0 on success, negative on
// failure.
ORVA_PLATFORM_API int ORVASmsConfSet(const ORVA_SMS_CONF* conf);

// The names of all providers in file order, or null on failure.
ORVA_PLATFORM_API OLIBCSzList* ORVASmsProviderEnum(void);

// The provider named name, or null when it is absent or unreadable.
ORVA_PLATFORM_API ORVA_SMS_PROVIDER* ORVASmsProviderGet(const char* name);

// With old_name null, adds provider under provider->name (fails when that
// name exists). Otherwise replaces the provider old_name, which takes
// provider->name (fails when old_name does not exist, or when the new name
// belongs to another provider). 0 on success, negative on failure.
ORVA_PLATFORM_API int ORVASmsProviderSet(const ORVA_SMS_PROVIDER* provider,
                                         const char* old_name);

// Puts api_id as the value of the first "api_id=" query parameter of the
// stored provider's url and tpl. Negative when the provider is missing or
// either text has no such parameter; 0 on success.
ORVA_PLATFORM_API int ORVASmsTemplateReplaceApiId(const char* name,
                                                  const char* api_id);

// Copies `count` messages and queues them for sending; returns at once.
// kind names the text to send ("TestMail" for the test message); text is
// unused for that kind. flags must be 0. 0 when queued, negative when the
// queue is full or stopped.
ORVA_PLATFORM_API int ORVASmsSendMessageWithoutBlock(const char* kind,
                                                     const char* text,
                                                     const ORVA_SMS* messages,
                                                     int count, int flags);

// Free a record and its strings.
ORVA_PLATFORM_API void ORVASmsConfFree(ORVA_SMS_CONF* conf);
ORVA_PLATFORM_API void ORVASmsProviderFree(ORVA_SMS_PROVIDER* provider);

// Frees the non-null strings of a message, not the message itself.
ORVA_PLATFORM_API void ORVASmsFree(ORVA_SMS* message);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // ORVA_PLATFORM_ORVA_SMS_H_
