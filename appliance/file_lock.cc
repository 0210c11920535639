// ServerFormHandler: flock on "<file>.lock" beside the guarded file, never
// on the file itself: the settings file is replaced by rename, and a
// waiter would lock the old inode. Each LockFile opens its own descriptor,
// so holders in one process exclude each other as holders in others do.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "appliance/appliance.h"
#include "appliance/atomic_file.h"
#include "appliance/last_error.h"
#include "appliance/platform_root.h"
#include "platform/server_form_handler.h"

namespace orva {
namespace {

constexpr int kDefaultLockTimeoutMs = 10000;
std::atomic<int> lock_timeout_ms{kDefaultLockTimeoutMs};

Status Lock(const char* path, bool write, int* out_fd) {
  std::string mapped;
  ORVA_RETURN_IF_ERROR(MapPath(path, &mapped));
  std::string lock_path = LockFileFor(mapped);
  ORVA_RETURN_IF_ERROR(EnsureParentDir(lock_path));
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return ORVA_ERROR(errno, "open lock file");

  // flock has no timed wait, so poll with a growing pause.
  const int op = (write ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(lock_timeout_ms.load());
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (flock(fd, op) == 0) {
      *out_fd = fd;
      return Status();
    }
    int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) {
      close(fd);
      return ORVA_ERROR(err, "flock");
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      close(fd);
      return ORVA_ERROR(ETIMEDOUT, "lock wait timed out");
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

}  // namespace
}  // namespace orva

bool ServerFormHandler::LockFile(const char* path, bool write, int* fd) {
  if (fd == nullptr) {
    orva::ReportError(ORVA_ERROR(EINVAL, "null descriptor"));
    return false;
  }
  orva::Status status = orva::Lock(path, write, fd);
  if (!status.ok()) orva::ReportError(status);
  return status.ok();
}

void ServerFormHandler::UnlockFile(int fd) {
  if (fd < 0) return;
  // Closing the only descriptor of the open file releases the flock.
  close(fd);
}

extern "C" void OrvaPlatformSetLockTimeoutMs(int ms) {
  orva::lock_timeout_ms.store(std::max(ms, 0));
}
