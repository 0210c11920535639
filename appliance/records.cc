/*
 * Copies strings and parses integers for the C records, and releases those records. Strings come
 * from malloc and are owned by their record, so the matching free function releases each one
 * before the block that holds it. The free functions accept a null record.
 */
#include "appliance/records.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"

namespace orva {

char* CopyString(const std::string& s) {
  char* copy = static_cast<char*>(malloc(s.size() + 1));
  if (copy != nullptr) memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

// Leaves *value alone on failure. "12a" fails because parsing stops at the "a"; "2147483648" fits
// a 64-bit long but exceeds INT_MAX, so the range check refuses it.
bool ParseIntField(const std::string& text, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace orva

extern "C" {

void ORVASmsConfFree(ORVA_SMS_CONF* conf) {
  if (conf == nullptr) return;
  free(conf->provider_name);
  free(conf->user);
  if (conf->passwd != nullptr) {
    memset(conf->passwd, 0, strlen(conf->passwd));
    free(conf->passwd);
  }
  free(conf->phone1_code);
  free(conf->phone1_num);
  free(conf->phone2_code);
  free(conf->phone2_num);
  free(conf);
}

void ORVASmsProviderFree(ORVA_SMS_PROVIDER* provider) {
  if (provider == nullptr) return;
  free(provider->name);
  free(provider->sep_char);
  free(provider->url);
  free(provider->tpl);
  free(provider);
}

// Unlike the other free functions, this releases only the strings; the struct stays with the
// caller. The pointers are nulled so that a second call does no harm.
void ORVASmsFree(ORVA_SMS* message) {
  if (message == nullptr) return;
  free(message->provider_name);
  free(message->tpl);
  free(message->sep_char);
  free(message->user);
  free(message->passwd);
  free(message->phone1);
  free(message->phone2);
  message->provider_name = message->tpl = message->sep_char = nullptr;
  message->user = message->passwd = message->phone1 = message->phone2 = nullptr;
}

void OLIBCSzListFree(OLIBCSzList* list) {
  if (list == nullptr) return;
  for (int i = 0; i < list->count; ++i) free(list->items[i]);
  free(list);
}

}  // extern "C"
