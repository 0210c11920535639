/*
 * Calls a handler with a request and a response that live only for that call, then maps the state
 * the response ends in to a reply. An error the handler reports travels inside an HTTP 200 body; a
 * failure of the handler itself goes through HostError.
 */
#include "server/api_dispatch.h"

#include <syslog.h>

#include <utility>

namespace orva {

Json::Value ErrorBody(int code) {
  Json::Value body(Json::objectValue);
  body["success"] = false;
  body["error"]["code"] = code;
  return body;
}

HostReply HostError(int http_status) {
  return HostReply{http_status, ErrorBody(http_status)};
}

HostReply CallHandler(ORVA_API_HANDLER handler, Json::Value params) {
  ORVA::APIRequest request(std::move(params));
  ORVA::APIResponse response;
  try {
    // Both objects are locals, so a handler must not keep the pointers after it returns.
    handler(&request, &response);
  } catch (...) {
    // what() is not logged: it may quote a parameter.
    syslog(LOG_ERR, "handler threw an exception");
    return HostError(500);
  }
  switch (response.state()) {
    case ORVA::APIResponse::State::kSuccess: {
      Json::Value body(Json::objectValue);
      body["success"] = true;
      body["data"] = response.data();
      return HostReply{200, std::move(body)};
    }
    case ORVA::APIResponse::State::kError:
      return HostReply{200, ErrorBody(response.error_code())};
    case ORVA::APIResponse::State::kUnset:
      syslog(LOG_ERR, "handler gave no answer");
      break;
    case ORVA::APIResponse::State::kConflict:
      syslog(LOG_ERR, "handler answered more than once");
      break;
  }
  return HostError(500);
}

}  // namespace orva
