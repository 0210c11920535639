/*
 * Wraps the JSON parameters of a request and looks them up by name, with a null value turned into
 * an empty object.
 */
#include "platform/webapi.h"

#include <utility>

namespace ORVA {

APIRequest::APIRequest(Json::Value params) : params_(std::move(params)) {
  if (params_.isNull()) params_ = Json::Value(Json::objectValue);
}

bool APIRequest::HasParam(const std::string& name) const {
  return params_.isMember(name);
}

Json::Value APIRequest::GetParam(const std::string& name,
                                 const Json::Value& def) const {
  // A member that holds JSON null still counts as found, so def stands in only for a missing name.
  const Json::Value* found = params_.find(name.data(), name.data() + name.size());
  return found != nullptr ? *found : def;
}

}  // namespace ORVA
