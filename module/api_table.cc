/*
 * Maps each API name, version and method of the module to its handler and hands the rows out
 * through GetAPITable. The table carries no count, so new rows must go before the all-zero row
 * that ends it.
 */
#include "module/api_handlers.h"

#define SMS_API "ORVA.Core.Notification.SMS"
#define SMS_CONF_API "ORVA.Core.Notification.SMS.Conf"
#define SMS_PROVIDER_API "ORVA.Core.Notification.SMS.Provider"

extern "C" {

const ORVA_API_ENTRY gTable[] = {
    {SMS_API, 1, "send_test", SendTestSMS_v1},
    {SMS_CONF_API, 1, "get", ConfGet_v1},
    {SMS_CONF_API, 1, "set", ConfSet_v1},
    {SMS_PROVIDER_API, 1, "list", ProviderList_v1},
    {SMS_PROVIDER_API, 1, "get", ProviderGet_v1},
    {SMS_PROVIDER_API, 1, "set", ProviderSet_v1},
    {SMS_PROVIDER_API, 1, "create", ProviderCreate_v1},
    {SMS_PROVIDER_API, 1, "delete", ProviderDelete_v1},
    {nullptr, 0, nullptr, nullptr},
};

const ORVA_API_ENTRY* GetAPITable(void) { return gTable; }

}  // extern "C"
