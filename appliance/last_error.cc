#include "appliance/last_error.h"

#include "platform/orva_libc.h"

namespace orva {
namespace {

// File names point at string literals of this library (BaseName of
// __FILE__), so they stay valid after the Status is gone.
struct LastError {
  int code = 0;
  const char* file = "";
  int line = 0;
};

thread_local LastError last_error;

}  // namespace

int ReportError(const Status& status) {
  last_error.code = status.code();
  last_error.file = status.file();
  last_error.line = status.line();
  return -1;
}

}  // namespace orva

extern "C" {

int OLIBCErrGet(void) { return orva::last_error.code; }
const char* OLIBCErrorGetFile(void) { return orva::last_error.file; }
int OLIBCErrorGetLine(void) { return orva::last_error.line; }

}  // extern "C"
