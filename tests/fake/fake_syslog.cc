// Captures the module's syslog lines. Defined in the test executable, these
// take the place of the C library's functions for every caller in it.
#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "tests/fake/fake_platform.h"

namespace {

void Capture(int priority, const char* format, va_list args) {
  char line[2048];
  vsnprintf(line, sizeof(line), format, args);
  fake::Platform::Get().logs.push_back({priority, line});
}

}  // namespace

extern "C" {

void vsyslog(int priority, const char* format, va_list args) {
  Capture(priority, format, args);
}

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Capture(priority, format, args);
  va_end(args);
}

// The name syslog takes under _FORTIFY_SOURCE.
void __syslog_chk(int priority, int /*flag*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Capture(priority, format, args);
  va_end(args);
}

}  // extern "C"
