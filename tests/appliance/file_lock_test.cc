/*
 * Exercises the lock that guards read-modify-write cycles on the settings file, between calls in
 * one thread, between threads and between processes. LockFile hands back a descriptor that the
 * holder later passes to UnlockFile, and a caller that cannot get the lock gives up after the
 * configured timeout. The last test combines forked children and threads as writers and then
 * counts the stored providers, since a lost update shows up as a missing name.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "platform/server_form_handler.h"
#include "test_root.h"

namespace orva {
namespace {

const char kSettings[] = "/usr/orva/etc/orvasms.conf";
using Clock = std::chrono::steady_clock;

bool TryLock(bool write, int* fd) {
  return ServerFormHandler::LockFile(kSettings, write, fd);
}

TEST(FileLockTest, ExclusiveExcludesEveryHolderForABoundedTime) {
  TestRoot root;
  OrvaPlatformSetLockTimeoutMs(200);
  struct Case {
    bool first, second, second_gets_it;
  } cases[] = {
      {false, false, true},
      {false, true, false},
      {true, false, false},
      {true, true, false},
  };
  for (const auto& c : cases) {
    // Both requests come from the same thread, so the lock has to belong to the descriptor.
    // Traditional fcntl record locks belong to the process and would let the second request
    // through.
    int held = -1, other = -1;
    ASSERT_TRUE(TryLock(c.first, &held));
    auto start = Clock::now();
    bool got = TryLock(c.second, &other);
    auto waited = Clock::now() - start;
    EXPECT_EQ(c.second_gets_it, got) << c.first << c.second;
    if (!got) {
      EXPECT_EQ(-1, other);
      EXPECT_EQ(ETIMEDOUT, OLIBCErrGet());
      // The bounds are loose on purpose of timing: 150 ms shows that the call really waited out
      // most of its 200 ms, and 5 s only catches a wait without limit.
      EXPECT_GE(waited, std::chrono::milliseconds(150));
      EXPECT_LT(waited, std::chrono::seconds(5));
    }
    // After a refusal this passes -1, which UnlockFile has to tolerate.
    ServerFormHandler::UnlockFile(other);
    ServerFormHandler::UnlockFile(held);
  }
  // The lock lives beside the settings file, not on it.
  EXPECT_EQ(0600, FileMode(root.SettingsPath() + ".lock"));
  ServerFormHandler::UnlockFile(-1);
}

TEST(FileLockTest, WaiterGetsTheLockWhenItIsReleased) {
  TestRoot root;
  OrvaPlatformSetLockTimeoutMs(5000);
  int held = -1;
  ASSERT_TRUE(TryLock(true, &held));
  std::thread releaser([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ServerFormHandler::UnlockFile(held);
  });
  int fd = -1;
  // A non-fatal check, because returning early would destroy the joinable thread and terminate the
  // program.
  EXPECT_TRUE(TryLock(true, &fd));
  ServerFormHandler::UnlockFile(fd);
  releaser.join();
}

TEST(FileLockTest, AnotherProcessHoldingTheLockExcludesUs) {
  TestRoot root;
  OrvaPlatformSetLockTimeoutMs(200);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = -1;
    // The byte is sent only after the attempt to lock, so the parent's read returns once the
    // outcome is settled and needs no guessed delay.
    char ok = ServerFormHandler::LockFile(kSettings, true, &fd) ? 1 : 0;
    (void)!write(pipe_fds[1], &ok, 1);
    sleep(3);  // killed long before
    // _exit skips the destructors and exit handlers that the child inherited from the parent's
    // test run.
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(1, read(pipe_fds[0], &ok, 1));
  ASSERT_EQ(1, ok);
  int fd = -1;
  EXPECT_FALSE(TryLock(false, &fd));
  kill(pid, SIGKILL);
  // Reaping the child first makes sure its descriptors are closed, and with them its lock, before
  // the next attempt.
  waitpid(pid, nullptr, 0);
  // The holder's death released it.
  EXPECT_TRUE(TryLock(true, &fd));
  ServerFormHandler::UnlockFile(fd);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Each writer adds its own providers under the exclusive lock; with the
// lock working, no read-modify-write loses another writer's change.
void AddUnderLock(const std::string& name) {
  int fd = -1;
  ASSERT_TRUE(ServerFormHandler::LockFile(kSettings, true, &fd));
  std::string n = name, s = ",", u = "http://h/?api_id=1",
              t = "http://h/?api_id=1&to=@@PHONE@@";
  ORVA_SMS_PROVIDER p = {80, 0, &n[0], &s[0], &u[0], &t[0]};
  EXPECT_EQ(0, ORVASmsProviderSet(&p, nullptr)) << name;
  ServerFormHandler::UnlockFile(fd);
}

std::set<std::string> StoredNames() {
  int fd = -1;
  // gtest's fatal assertions need a void function, so a failure here is recorded and the read goes
  // on.
  EXPECT_TRUE(ServerFormHandler::LockFile(kSettings, false, &fd));
  std::set<std::string> names;
  OLIBCSzList* list = ORVASmsProviderEnum();
  for (int i = 0; list != nullptr && i < list->count; ++i) {
    names.insert(list->items[i]);
  }
  OLIBCSzListFree(list);
  ServerFormHandler::UnlockFile(fd);
  return names;
}

TEST(FileLockTest, ConcurrentWritersFromThreadsAndProcessesLoseNothing) {
  TestRoot root;
  constexpr int kProcesses = 3, kThreads = 4, kEach = 15;
  std::vector<pid_t> children;
  // The children are forked before any writer thread starts. A fork copies only the calling
  // thread, so a mutex held by another thread would stay locked in the child for good.
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        int fd = -1;
        // A gtest failure in the child would not reach the parent, so the exit code carries it: 2
        // for the lock, 3 for the store.
        if (!ServerFormHandler::LockFile(kSettings, true, &fd)) _exit(2);
        std::string n = "proc" + std::to_string(p) + "-" + std::to_string(i);
        std::string s = ",", u = "http://h/?api_id=1", t = u;
        ORVA_SMS_PROVIDER rec = {80, 0, &n[0], &s[0], &u[0], &t[0]};
        int rc = ORVASmsProviderSet(&rec, nullptr);
        ServerFormHandler::UnlockFile(fd);
        if (rc != 0) _exit(3);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        AddUnderLock("thread" + std::to_string(t) + "-" + std::to_string(i));
      }
    });
  }
  for (auto& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Seven writers with 15 names each give 105, and the default provider that a new file starts
  // with makes 106.
  std::set<std::string> names = StoredNames();
  EXPECT_EQ(static_cast<size_t>(1 + (kProcesses + kThreads) * kEach),
            names.size());
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(1u, names.count("proc" + std::to_string(p) + "-" +
                                std::to_string(i)));
    }
  }
}

}  // namespace
}  // namespace orva
