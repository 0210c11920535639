/*
 * Reads whole files and puts new contents in place in one step, so readers see complete data. Both
 * writers make the parent directory, fill and flush a temporary beside the target, give it its
 * final name and then flush the directory. They differ in that step: ReplaceFile renames over an
 * old file, while CreateFileExclusive links and yields to an existing one. Each stage consults a
 * shared process-wide failure switch, so tests can drive the error paths.
 */
#include "appliance/atomic_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace orva {
namespace {

std::atomic<WriteStep> failing_step{WriteStep::kNone};

// Sets errno to EIO as a failed system call would, so the caller's normal errno handling covers
// injected failures too.
bool Injected(WriteStep step) {
  if (failing_step.load(std::memory_order_relaxed) != step) return false;
  errno = EIO;
  return true;
}

// "/etc/a.conf" gives "/etc", "/a.conf" gives "/", and a bare "a.conf" gives ".".
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".orvasms.conf.tmp." followed by mkstemp's six characters.
std::string TempPrefix(const std::string& path) {
  return "." + BaseOf(path) + ".tmp.";
}

Status WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    if (Injected(WriteStep::kWrite)) return ORVA_ERROR(errno, "write");
    // write may accept fewer bytes than asked, so the loop advances by n and goes on; EINTR means
    // nothing was written and the same range is tried again.
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ORVA_ERROR(errno, "write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return Status();
}

// A rename or link changes the directory, not the file, so the new name survives a power loss only
// after the directory itself is flushed.
Status SyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ORVA_ERROR(errno, "open directory");
  // fsync is never retried: after a failure the page state is unknown.
  if (Injected(WriteStep::kSyncDir) || fsync(fd) != 0) {
    // close may overwrite errno, so the cause is saved first.
    int err = errno;
    close(fd);
    return ORVA_ERROR(err, "fsync directory");
  }
  if (close(fd) != 0) return ORVA_ERROR(errno, "close directory");
  return Status();
}

// Writes data into a new temporary beside path and flushes it. On success
// *temp names the file; on failure nothing is left behind.
Status WriteTemp(const std::string& path, const std::string& data, mode_t mode,
                 std::string* temp) {
  // The temporary must share the target's directory, because rename and link do not work across
  // file systems.
  std::string name = DirOf(path) + "/" + TempPrefix(path) + "XXXXXX";
  // mkostemp writes the chosen name into its argument, which therefore has to be a writable buffer
  // ending in NUL.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = Injected(WriteStep::kCreate) ? -1 : mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return ORVA_ERROR(errno, "create temporary file");
  *temp = buf.data();

  Status status = WriteAll(fd, data);
  // mkostemp creates the file with mode 0600; fchmod sets the exact mode wanted, unaffected by the
  // umask.
  if (status.ok() && fchmod(fd, mode) != 0) {
    status = ORVA_ERROR(errno, "chmod");
  }
  if (status.ok()) {
    // A nanosecond modification time keeps each version's identity
    // distinct for the parse cache, even when the inode number is reused.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    clock_gettime(CLOCK_REALTIME, &times[1]);
    if (futimens(fd, times) != 0) status = ORVA_ERROR(errno, "futimens");
  }
  if (status.ok() && (Injected(WriteStep::kSync) || fsync(fd) != 0)) {
    status = ORVA_ERROR(errno, "fsync");
  }
  // The descriptor is closed on every path, but a close error is reported only when no earlier
  // step failed, so the first cause is kept.
  if (close(fd) != 0 && status.ok()) status = ORVA_ERROR(errno, "close");
  if (status.ok() && Injected(WriteStep::kClose)) {
    status = ORVA_ERROR(errno, "close");
  }
  if (!status.ok()) unlink(temp->c_str());
  return status;
}

}  // namespace

void FailWriteStepForTesting(WriteStep step) { failing_step.store(step); }

// Takes *st from the open descriptor rather than the path, so the identity belongs to the file
// actually read even if a rename replaces the path meanwhile.
Status ReadWholeFile(const std::string& path, std::string* data,
                     struct stat* st) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ORVA_ERROR(errno, "open " + BaseOf(path));
  struct stat local;
  if (st == nullptr) st = &local;
  if (fstat(fd, st) != 0) {
    int err = errno;
    close(fd);
    return ORVA_ERROR(err, "fstat");
  }
  data->clear();
  // The size is only a hint for the allocation; the loop reads until end of file.
  data->reserve(static_cast<size_t>(st->st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return ORVA_ERROR(err, "read " + BaseOf(path));
    }
    if (n == 0) break;
    data->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return Status();
}

Status ReplaceFile(const std::string& path, const std::string& data,
                   mode_t mode) {
  ORVA_RETURN_IF_ERROR(EnsureParentDir(path));
  std::string temp;
  ORVA_RETURN_IF_ERROR(WriteTemp(path, data, mode, &temp));
  if (Injected(WriteStep::kRename) || rename(temp.c_str(), path.c_str()) != 0) {
    Status status = ORVA_ERROR(errno, "rename");
    unlink(temp.c_str());
    return status;
  }
  // The new file is in place; if the directory cannot be flushed its
  // durability is unknown, and the operation must not claim success.
  return SyncDir(DirOf(path));
}

Status CreateFileExclusive(const std::string& path, const std::string& data,
                           mode_t mode, bool* created) {
  *created = false;
  ORVA_RETURN_IF_ERROR(EnsureParentDir(path));
  std::string temp;
  ORVA_RETURN_IF_ERROR(WriteTemp(path, data, mode, &temp));
  // link() fails when path exists, so of two creators one wins, and the
  // winner's file is complete before its name appears.
  int rc = Injected(WriteStep::kRename) ? -1 : link(temp.c_str(), path.c_str());
  // Saved before unlink can change it. After a successful link the file has two names, and unlink
  // drops only the temporary one.
  int err = errno;
  unlink(temp.c_str());
  if (rc != 0) {
    // Losing to an existing file is not an error: the status is ok and *created stays false.
    if (err == EEXIST) return Status();
    return ORVA_ERROR(err, "link");
  }
  *created = true;
  return SyncDir(DirOf(path));
}

// Recurses upward until a directory exists, then creates the missing ones on the way back. With
// only "/r" present, "/r/etc/a.conf" makes "/r/etc".
Status EnsureParentDir(const std::string& path) {
  std::string dir = DirOf(path);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status();
    return ORVA_ERROR(ENOTDIR, "not a directory");
  }
  if (dir == "/" || dir == ".") return ORVA_ERROR(ENOENT, "no root");
  ORVA_RETURN_IF_ERROR(EnsureParentDir(dir));
  // EEXIST means another process or thread made the directory after the stat above.
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    return ORVA_ERROR(errno, "mkdir");
  }
  return Status();
}

// Must not run while a writer is active for path, since a live temporary looks the same as an
// abandoned one.
void RemoveStaleTemps(const std::string& path) {
  std::string dir = DirOf(path);
  std::string prefix = TempPrefix(path);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (struct dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    // The exact length keeps files that merely share the prefix from being deleted.
    if (name.size() == prefix.size() + 6 &&
        name.compare(0, prefix.size(), prefix) == 0) {
      unlinkat(dirfd(d), name.c_str(), 0);
    }
  }
  closedir(d);
}

}  // namespace orva
