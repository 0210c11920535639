/*
 * Translates fixed platform paths into paths under a root directory that the host may change. The
 * root lives in one mutex-guarded object, and lookups copy it out under the mutex before joining
 * the path to it. Setting a root also rearms a one-time sweep of leftover temporaries, which runs
 * at once. Since the sweep itself looks up the root, it must start with the mutex released.
 */
#include "appliance/platform_root.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "appliance/appliance.h"
#include "appliance/atomic_file.h"
#include "appliance/last_error.h"

namespace orva {
namespace {

struct Root {
  std::mutex mu;
  std::string dir;  // without a trailing "/"; "" stands for "/"
  // Set once the sweep for the current dir has been claimed; a new root resets it.
  bool cleaned = false;
};

// Allocated once and not destroyed, so it stays usable while other static objects are torn down at
// exit.
Root& TheRoot() {
  static Root* root = new Root;
  return *root;
}

std::string RootDir() {
  Root& root = TheRoot();
  std::lock_guard<std::mutex> hold(root.mu);
  return root.dir;
}

// Compares whole path components, so "/a/../b" is caught but "/a/..b" is not.
bool HasDotDot(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Stale temporaries are removed only while no writer can be active: the
// module writes under the exclusive settings lock, so a failed try-lock
// means someone is mid-write and the clean-up waits for the next start.
void RemoveStaleTempsUnderLock() {
  std::string settings = SettingsFile();
  std::string sysinfo;
  // The status can be ignored: the constant path is absolute and has no ".." component.
  MapPath(kSysInfoPath, &sysinfo);
  std::string lock = LockFileFor(settings);
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // no settings directory yet: nothing to clean
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    RemoveStaleTemps(settings);
    RemoveStaleTemps(sysinfo);
  }
  close(fd);
}

}  // namespace

Status MapPath(const char* path, std::string* mapped) {
  if (path == nullptr || path[0] != '/') {
    return ORVA_ERROR(EINVAL, "platform path must be absolute");
  }
  std::string p(path);
  if (HasDotDot(p)) return ORVA_ERROR(EINVAL, "platform path holds \"..\"");
  *mapped = RootDir() + p;
  return Status();
}

std::string SettingsFile() {
  std::string mapped;
  MapPath(kSettingsPath, &mapped);
  return mapped;
}

std::string SettingsKeyFile() {
  std::string path = SettingsFile();
  return path.substr(0, path.rfind('/') + 1) + "orvasms.key";
}

std::string LockFileFor(const std::string& mapped_path) {
  return mapped_path + ".lock";
}

// Claims the work before doing it, so a second caller returns at once, possibly while the first is
// still cleaning.
void CleanUpOnce() {
  Root& root = TheRoot();
  {
    std::lock_guard<std::mutex> hold(root.mu);
    if (root.cleaned) return;
    root.cleaned = true;
  }
  RemoveStaleTempsUnderLock();
}

}  // namespace orva

extern "C" int OrvaPlatformSetRoot(const char* dir) {
  if (dir == nullptr || dir[0] != '/') {
    return orva::ReportError(ORVA_ERROR(EINVAL, "root must be absolute"));
  }
  struct stat st;
  if (stat(dir, &st) != 0) return orva::ReportError(ORVA_ERROR(errno, "root"));
  if (!S_ISDIR(st.st_mode)) {
    return orva::ReportError(ORVA_ERROR(ENOTDIR, "root is not a directory"));
  }
  // Mapped paths begin with "/", so trailing slashes go: "/srv/r/" becomes "/srv/r", and "/"
  // becomes "", which leaves platform paths unchanged.
  std::string d(dir);
  while (!d.empty() && d.back() == '/') d.pop_back();
  orva::Root& root = orva::TheRoot();
  {
    std::lock_guard<std::mutex> hold(root.mu);
    root.dir = d;
    root.cleaned = false;
  }
  orva::CleanUpOnce();
  return 0;
}
