// The settings-file lock.
#ifndef ORVA_PLATFORM_SERVER_FORM_HANDLER_H_
#define ORVA_PLATFORM_SERVER_FORM_HANDLER_H_

#include "platform/platform_export.h"

class ORVA_PLATFORM_API ServerFormHandler {
 public:
  // Takes the lock that guards the file at path: shared when write is
  // false, exclusive when true (an exclusive holder excludes every other
  // holder, in this process and in others). Waits a bounded time.
  // On success returns true and stores the lock's descriptor in *fd; on
  // failure returns false, leaves *fd as it was and sets the last error.
  static bool LockFile(const char* path, bool write, int* fd);

  // Releases a lock taken by LockFile. Does nothing for fd -1.
  static void UnlockFile(int fd);
};

#endif  // ORVA_PLATFORM_SERVER_FORM_HANDLER_H_
