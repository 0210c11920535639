// A module whose one row repeats a row of test_module.cc.
#include "platform/webapi_table.h"

namespace {

void Echo(ORVA::APIRequest*, ORVA::APIResponse* response) {
  response->SetSuccess(Json::Value());
}

const ORVA_API_ENTRY kTable[] = {
    {"Test.Host", 1, "echo", Echo},
    {nullptr, 0, nullptr, nullptr},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ORVA_API_ENTRY*
GetAPITable() {
  return kTable;
}
