// A module for the host's own tests: handlers that echo their parameters,
// answer with an error, throw, answer twice or not at all.
#include <syslog.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/webapi_table.h"

namespace {

void Echo(ORVA::APIRequest* request, ORVA::APIResponse* response) {
  // Answers with each asked-for parameter; "names" lists them.
  Json::Value names = request->GetParam("names", Json::Value());
  Json::Value out(Json::objectValue);
  for (const Json::Value& name : names) {
    if (name.isString() && request->HasParam(name.asString())) {
      out[name.asString()] = request->GetParam(name.asString(), Json::Value());
    }
  }
  response->SetSuccess(out);
}

void NullData(ORVA::APIRequest*, ORVA::APIResponse* response) {
  response->SetSuccess(Json::Value());
}

void Fail(ORVA::APIRequest*, ORVA::APIResponse* response) {
  response->SetError(4632, Json::Value());
}

void Throw(ORVA::APIRequest*, ORVA::APIResponse*) {
  throw std::runtime_error("handler failure");
}

void Twice(ORVA::APIRequest*, ORVA::APIResponse* response) {
  response->SetSuccess(Json::Value(1));
  response->SetError(4631, Json::Value());
}

void Silent(ORVA::APIRequest*, ORVA::APIResponse*) {}

// Takes a second, so a test can stop the host while it runs.
void Slow(ORVA::APIRequest*, ORVA::APIResponse* response) {
  syslog(LOG_INFO, "slow handler started");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  response->SetSuccess(Json::Value("done"));
}

const ORVA_API_ENTRY kTable[] = {
    {"Test.Host", 1, "echo", Echo},     {"Test.Host", 2, "echo", NullData},
    {"Test.Host", 1, "null", NullData}, {"Test.Host", 1, "fail", Fail},
    {"Test.Host", 1, "throw", Throw},   {"Test.Host", 1, "twice", Twice},
    {"Test.Host", 1, "silent", Silent}, {"Test.Host", 1, "slow", Slow},
    {nullptr, 0, nullptr, nullptr},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ORVA_API_ENTRY*
GetAPITable() {
  return kTable;
}
