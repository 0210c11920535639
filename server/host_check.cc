/*
 * Reduces a Host header to a bare lowercase name and looks it up in a list built once by the
 * constructor. Both sides pass through Normalize, so "LOCALHOST:5000" finds "localhost" and a
 * listen address "::1" matches the header "[::1]:5000".
 */
#include "server/host_check.h"

#include <algorithm>
#include <cctype>

namespace orva {
namespace {

std::string Normalize(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // A colon is taken as the sign of IPv6, so names must come without a port: "a:80" would become
  // "[a:80]".
  if (name.find(':') != std::string::npos && name[0] != '[') {
    name = "[" + name + "]";
  }
  return name;
}

// The host part of a Host header: "[::1]:80" -> "[::1]", "a:80" -> "a".
// Empty when the value is malformed.
std::string HostPart(const std::string& value) {
  std::string host = value;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return "";
    std::string rest = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!rest.empty() && rest[0] != ':') return "";
  } else {
    size_t colon = host.find(':');
    if (colon != std::string::npos) host = host.substr(0, colon);
  }
  return host;
}

}  // namespace

HostCheck::HostCheck(const std::string& listen_host,
                     const std::vector<std::string>& extra_names) {
  names_ = {"localhost", "127.0.0.1", "[::1]", Normalize(listen_host)};
  for (const std::string& name : extra_names) {
    if (!name.empty()) names_.push_back(Normalize(name));
  }
}

bool HostCheck::Allowed(const std::string& host_header) const {
  std::string host = Normalize(HostPart(host_header));
  // names_ holds an empty string when listen_host is empty, so malformed values are refused before
  // the search.
  if (host.empty() || host == "[]") return false;
  return std::find(names_.begin(), names_.end(), host) != names_.end();
}

}  // namespace orva
