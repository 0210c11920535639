#include <string>

#include "module/sms_log.h"
#include "module/sms_notify_webapi.h"

// Only the first "api_id=" is looked at, and only as a query parameter of
// its own: one that merely ends a longer name ("xapi_id=") is not the API
// id, and a later occurrence is never used instead.
int SMSNotifyWebAPI::ReplaceApiId(std::string& tpl, const char* apiId) {
  static const char kKey[] = "api_id=";
  size_t at = tpl.find(kKey);
  if (at == std::string::npos || at == 0 ||
      (tpl[at - 1] != '?' && tpl[at - 1] != '&')) {
    SMS_LOG("No API_ID needs to be replaced.");
    return 0;
  }
  size_t start = at + sizeof(kKey) - 1;
  size_t end = tpl.find('&', start);
  if (end == std::string::npos) end = tpl.size();
  tpl.replace(start, end - start, apiId != nullptr ? apiId : "");
  return 0;
}
