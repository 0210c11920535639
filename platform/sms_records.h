// Records exchanged between the SMS module and the SMS settings library.
//
// Plain C structures: every field is one int or one pointer to a
// NUL-terminated string on the C heap (malloc/strdup) owned by the record.
// The field order and types are part of the contract on every target; the
// sizes below hold where pointers are 4 bytes wide.
#ifndef ORVA_PLATFORM_SMS_RECORDS_H_
#define ORVA_PLATFORM_SMS_RECORDS_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The SMS notification settings (section "orvasms" of the settings file).
// provider_name, user and passwd are never null in a record returned by the
// library; the four phone fields may be null.
typedef struct _tag_ORVA_SMS_CONF_ {
  int enabled;          // 1 when SMS notification is on
  int msg_interval;     // minimum interval between messages, seconds
  char* provider_name;  // name of the provider notifications use
  char* user;           // gateway account user name
  char* passwd;         // gateway account password; never reported
  char* phone1_code;    // primary phone: country code
  char* phone1_num;     // primary phone: number
  char* phone2_code;    // secondary phone: country code, "" when unset
  char* phone2_num;     // secondary phone: number, "" when unset
} ORVA_SMS_CONF;

// One SMS gateway definition. Its name is also its id and the name of its
// section in the settings file. No string field is null in a record
// returned by the library.
typedef struct _tag_ORVA_SMS_PROVIDER_ {
  int port;        // 443 when https is 1, else 80
  int https;       // 1 when tpl begins with "https"
  char* name;      // at most 32 bytes, never empty, never "orvasms"
  char* sep_char;  // separator, one byte
  char* url;       // sample request URL; holds the account's "api_id="
  char* tpl;       // URL template with @@USER@@ @@PASS@@ @@PHONE@@ @@TEXT@@
} ORVA_SMS_PROVIDER;

// One outgoing message, handed to ORVASmsSendMessageWithoutBlock.
typedef struct _tag_ORVA_SMS_ {
  char* provider_name;
  char* tpl;       // provider template with the account's API id put in
  char* sep_char;
  char* user;
  char* passwd;
  char* phone1;    // prefix, country code and number joined, <= 39 chars
  char* phone2;    // second destination, or ""
  int port;
  int https;
  int reserved[3];  // always zero
} ORVA_SMS;

// A list of strings returned by the platform (provider names).
typedef struct _tag_OLIBC_SZLIST_ {
  int capacity;     // number of item slots allocated
  int count;        // number of items in use
  int reserved[4];  // always zero
  char* items[];    // count strings
} OLIBCSzList;

#ifdef __cplusplus
}  // extern "C"
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(struct _tag_ORVA_SMS_CONF_) == 36, "settings record");
static_assert(sizeof(struct _tag_ORVA_SMS_PROVIDER_) == 24, "provider record");
static_assert(sizeof(struct _tag_ORVA_SMS_) == 48, "message record");
static_assert(__builtin_offsetof(OLIBCSzList, items) == 24, "string list");
#endif

#endif  // ORVA_PLATFORM_SMS_RECORDS_H_
