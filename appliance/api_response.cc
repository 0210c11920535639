#include "platform/webapi.h"

namespace ORVA {

void APIResponse::SetSuccess(const Json::Value& data) {
  Record(State::kSuccess, 0, data);
}

void APIResponse::SetError(int code, const Json::Value& data) {
  Record(State::kError, code, data);
}

void APIResponse::Record(State state, int code, const Json::Value& data) {
  // A second answer is a handler fault; keep the first and say so.
  if (state_ != State::kUnset) {
    state_ = State::kConflict;
    return;
  }
  state_ = state;
  error_code_ = code;
  data_ = data;
}

}  // namespace ORVA
