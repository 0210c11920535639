// Calls one module handler and turns what it answered into the HTTP reply.
#ifndef ORVA_SERVER_API_DISPATCH_H_
#define ORVA_SERVER_API_DISPATCH_H_

#include <json/value.h>

#include "platform/webapi_table.h"

namespace orva {

struct HostReply {
  int status = 200;  // HTTP status
  Json::Value body;
};

// {"success": false, "error": {"code": code}}.
Json::Value ErrorBody(int code);

// The host's own failures use the HTTP status as their error code.
HostReply HostError(int http_status);

// Runs handler on params. A handler that answered once gives 200 with
// {"success": true, "data": ...} or {"success": false, "error": {"code": N}};
// one that threw, answered twice or never answered gives 500.
HostReply CallHandler(ORVA_API_HANDLER handler, Json::Value params);

}  // namespace orva

#endif  // ORVA_SERVER_API_DISPATCH_H_
