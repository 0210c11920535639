#include <re2/re2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/webapi.h"

namespace ORVA {

namespace {

// Patterns are few and fixed (string literals of the modules), so each is
// compiled once and kept. Handlers run on several threads.
const RE2& CompiledPattern(const char* pattern) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<RE2>>* cache =
      new std::map<std::string, std::unique_ptr<RE2>>();
  std::lock_guard<std::mutex> hold(mu);
  std::unique_ptr<RE2>& slot = (*cache)[pattern];
  if (!slot) {
    RE2::Options options;
    options.set_log_errors(false);
    slot = std::make_unique<RE2>(pattern, options);
  }
  return *slot;
}

}  // namespace

bool APIValidator::CheckRegex(const std::string& value, const char* pattern) {
  if (pattern == nullptr) return false;
  const RE2& re = CompiledPattern(pattern);
  return re.ok() && RE2::FullMatch(value, re);
}

bool APIValidator::IsDigit(const std::string& value) {
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace ORVA
