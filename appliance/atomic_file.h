// Whole-file reads and crash-safe whole-file replacement.
//
// A replacement writes a new temporary file in the target's directory
// (created exclusively, mode 0600), writes all of it, flushes it to disk,
// renames it over the target and flushes the directory. A crash at any
// moment leaves the old file or the new one, whole; on any failure the
// temporary is removed and the old file is left as it was.
#ifndef ORVA_APPLIANCE_ATOMIC_FILE_H_
#define ORVA_APPLIANCE_ATOMIC_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "appliance/status.h"

namespace orva {

// Reads all of path into *data and its identity into *st (may be null).
// Fails with ENOENT when the file is missing.
Status ReadWholeFile(const std::string& path, std::string* data,
                     struct stat* st);

// Replaces path with data, giving the new file the given mode.
Status ReplaceFile(const std::string& path, const std::string& data,
                   mode_t mode);

// Creates path with data unless it exists. Safe against concurrent
// creators: exactly one wins, and nobody ever sees a partial file.
// *created tells whether this call made it.
Status CreateFileExclusive(const std::string& path, const std::string& data,
                           mode_t mode, bool* created);

// Creates the directory that holds path, and its parents (mode 0755).
Status EnsureParentDir(const std::string& path);

// Removes temporaries that ReplaceFile or CreateFileExclusive left for path
// when a process died mid-write.
void RemoveStaleTemps(const std::string& path);

// Test seam: makes the given step of the next writes fail with EIO, until
// reset with kNone. Not for production use.
enum class WriteStep {
  kNone,
  kCreate,
  kWrite,
  kSync,
  kClose,
  kRename,
  kSyncDir
};
void FailWriteStepForTesting(WriteStep step);

}  // namespace orva

#endif  // ORVA_APPLIANCE_ATOMIC_FILE_H_
