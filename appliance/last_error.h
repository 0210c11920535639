// The thread's last-error triple behind OLIBCErrGet, OLIBCErrorGetFile and
// OLIBCErrorGetLine (platform/orva_libc.h).
#ifndef ORVA_APPLIANCE_LAST_ERROR_H_
#define ORVA_APPLIANCE_LAST_ERROR_H_

#include "appliance/status.h"

namespace orva {

// Records status as this thread's last error. Returns -1, so that a C entry
// point can end with `return ReportError(status);`.
int ReportError(const Status& status);

}  // namespace orva

#endif  // ORVA_APPLIANCE_LAST_ERROR_H_
