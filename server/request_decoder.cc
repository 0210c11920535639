#include "server/request_decoder.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

namespace orva {
namespace {

// Fills the call's selector from the three reserved members.
DecodeStatus TakeSelector(const Json::Value& api, const Json::Value& version,
                          const Json::Value& method, ApiCall* call) {
  if (!api.isString() || api.asString().empty()) {
    return DecodeStatus::Error("missing or non-string \"api\"");
  }
  if (!version.isInt()) {
    return DecodeStatus::Error("\"version\" is not a whole number");
  }
  if (!method.isString() || method.asString().empty()) {
    return DecodeStatus::Error("missing or non-string \"method\"");
  }
  call->api = api.asString();
  call->version = version.asInt();
  call->method = method.asString();
  return DecodeStatus();
}

}  // namespace

int JsonDepth(const Json::Value& value) {
  if (!value.isArray() && !value.isObject()) return 0;
  int deepest = 0;
  for (const Json::Value& member : value) {
    deepest = std::max(deepest, JsonDepth(member));
  }
  return deepest + 1;
}

bool ParseJson(const std::string& text, Json::Value* out) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["strictRoot"] = false;  // a field may be a bare number or string
  builder["stackLimit"] = 256;    // bounds the parser's recursion
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value,
                       nullptr)) {
      return false;
    }
  } catch (const Json::Exception&) {  // nesting beyond the stack limit
    return false;
  }
  *out = std::move(value);
  return true;
}

Json::Value FieldValue(const std::string& text) {
  Json::Value value;
  if (ParseJson(text, &value)) return value;
  return Json::Value(text);
}

DecodeStatus DecodeFields(const std::multimap<std::string, std::string>& fields,
                          ApiCall* call) {
  Json::Value api, version, method;
  Json::Value params(Json::objectValue);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (fields.count(it->first) > 1) {
      return DecodeStatus::Error("field given more than once");
    }
    Json::Value value = FieldValue(it->second);
    if (JsonDepth(value) > kMaxJsonDepth) {
      return DecodeStatus::Error("JSON nested too deeply");
    }
    if (it->first == "api") {
      api = std::move(value);
    } else if (it->first == "version") {
      version = std::move(value);
    } else if (it->first == "method") {
      method = std::move(value);
    } else {
      params[it->first] = std::move(value);
    }
  }
  DecodeStatus status = TakeSelector(api, version, method, call);
  if (status.ok) call->params = std::move(params);
  return status;
}

DecodeStatus DecodeJsonBody(const std::string& body, ApiCall* call) {
  Json::Value root;
  if (!ParseJson(body, &root)) {
    return DecodeStatus::Error("body is not JSON");
  }
  if (!root.isObject()) {
    return DecodeStatus::Error("body is not a JSON object");
  }
  if (JsonDepth(root) > kMaxJsonDepth) {
    return DecodeStatus::Error("JSON nested too deeply");
  }
  Json::Value params = root.get("params", Json::Value());
  if (params.isNull()) params = Json::Value(Json::objectValue);
  if (!params.isObject()) {
    return DecodeStatus::Error("\"params\" is not an object");
  }
  DecodeStatus status = TakeSelector(root.get("api", Json::Value()),
                                     root.get("version", Json::Value()),
                                     root.get("method", Json::Value()), call);
  if (status.ok) call->params = std::move(params);
  return status;
}

std::string MediaType(const std::string& content_type) {
  std::string type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() &&
         std::isspace(static_cast<unsigned char>(type.back()))) {
    type.pop_back();
  }
  size_t start = 0;
  while (start < type.size() &&
         std::isspace(static_cast<unsigned char>(type[start]))) {
    ++start;
  }
  type = type.substr(start);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return type;
}

}  // namespace orva
