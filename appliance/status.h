// A failure as a value: an errno-style code with the source place that
// detected it. Code 0 means success. Inside the platform every operation
// returns a Status; the C entry points turn it into a result code and the
// thread's last-error triple (last_error.h).
#ifndef ORVA_APPLIANCE_STATUS_H_
#define ORVA_APPLIANCE_STATUS_H_

#include <string>

namespace orva {

class Status {
 public:
  Status() = default;
  Status(int code, const char* file, int line, std::string what)
      : code_(code), file_(file), line_(line), what_(std::move(what)) {}

  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  // Base name of the source file, or "" for success.
  const char* file() const { return file_; }
  int line() const { return line_; }
  // A short description for logs; never carries a secret.
  const std::string& what() const { return what_; }

 private:
  int code_ = 0;
  const char* file_ = "";
  int line_ = 0;
  std::string what_;
};

constexpr const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  return base;
}

}  // namespace orva

// Builds a failed Status that names the current source place.
#define ORVA_ERROR(code, what) \
  ::orva::Status((code), ::orva::BaseName(__FILE__), __LINE__, (what))

// Returns the Status of expr from the enclosing function when it failed.
#define ORVA_RETURN_IF_ERROR(expr)               \
  do {                                           \
    ::orva::Status orva_status_ = (expr);        \
    if (!orva_status_.ok()) return orva_status_; \
  } while (0)

#endif  // ORVA_APPLIANCE_STATUS_H_
