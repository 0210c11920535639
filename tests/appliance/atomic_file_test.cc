/*
 * Checks that a settings write either takes full effect or leaves the old file as it was. The
 * tests reach the writer through ORVASmsProviderSet or call CreateFileExclusive directly, and
 * disturb it with a step made to fail, with racing threads or with a killed process. They then
 * look at both the file's bytes and the directory listing. Setting the root a second time plays
 * the part of a restart, at which leftover temporaries are swept.
 */
#include "appliance/atomic_file.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "appliance/settings_file.h"
#include "platform/orva_libc.h"
#include "platform/orva_sms.h"
#include "test_root.h"

namespace orva {
namespace {

// readdir gives no fixed order, so the names are sorted to allow comparison with a literal list. A
// directory that cannot be opened yields an empty list.
std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The record holds plain char pointers, so the strings are locals that live until the call
// returns. The null old name means "add", which is refused for a name already in the file.
int AddProvider(const std::string& name) {
  std::string n = name, s = ",", u = "http://h/?api_id=1",
              t = "http://h/?api_id=1&to=@@PHONE@@";
  ORVA_SMS_PROVIDER p = {80, 0, &n[0], &s[0], &u[0], &t[0]};
  return ORVASmsProviderSet(&p, nullptr);
}

TEST(AtomicFileTest, FailureAtAnyStepKeepsTheOldFileAndNoTemporary) {
  const WriteStep steps[] = {WriteStep::kCreate, WriteStep::kWrite,
                             WriteStep::kSync,   WriteStep::kClose,
                             WriteStep::kRename, WriteStep::kSyncDir};
  for (WriteStep step : steps) {
    TestRoot root;
    ASSERT_EQ(0, AddProvider("before"));
    std::string before = ReadText(root.SettingsPath());
    FailWriteStepForTesting(step);
    int rc = AddProvider("after");
    // Disarmed before the next round, whose own setup has to write normally.
    FailWriteStepForTesting(WriteStep::kNone);
    int s = static_cast<int>(step);
    EXPECT_EQ(-1, rc) << "step " << s;
    EXPECT_EQ(EIO, OLIBCErrGet()) << "step " << s;
    std::string dir = root.Path("/usr/orva/etc");
    EXPECT_EQ((std::vector<std::string>{"orvasms.conf"}), DirEntries(dir))
        << "step " << s;
    // Only a failed directory flush comes after the rename.
    if (step != WriteStep::kSyncDir) {
      EXPECT_EQ(before, ReadText(root.SettingsPath())) << "step " << s;
    }
  }
}

TEST(AtomicFileTest, StaleTemporariesAreRemovedAtStart) {
  TestRoot root;
  ASSERT_EQ(0, AddProvider("p"));
  std::string dir = root.Path("/usr/orva/etc");
  WriteText(dir + "/.orvasms.conf.tmp.Ab12Cd", "half a fi");
  WriteText(dir + "/unrelated", "x");
  // The sweep goes by the temporary's name pattern, so "unrelated" has to survive it.
  ASSERT_EQ(0, OrvaPlatformSetRoot(root.dir().c_str()));
  EXPECT_EQ((std::vector<std::string>{"orvasms.conf", "orvasms.conf.lock",
                                      "unrelated"}),
            DirEntries(dir));
}

TEST(AtomicFileTest, ConcurrentCreatorsOneWinsAndNoneSeesAPartialFile) {
  TestRoot root;
  std::string path = root.dir() + "/created";
  std::vector<std::thread> threads;
  std::atomic<int> winners{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      bool created = false;
      // Each thread writes its own letter, 'a' to 'h', so a mix of two writers would show in the
      // text. Losing the race is not an error: the status is ok and created stays false.
      Status s = CreateFileExclusive(path, std::string(100000, 'a' + i), 0600,
                                     &created);
      EXPECT_TRUE(s.ok()) << s.what();
      if (created) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(1, winners.load());
  std::string text = ReadText(path);
  ASSERT_EQ(100000u, text.size());
  EXPECT_EQ(std::string(100000, text[0]), text);
}

// A child rewrites the settings in a loop and is killed at a random
// moment; the file must parse whole every time, holding one of the
// versions the child wrote.
TEST(AtomicFileTest, KilledWriterNeverLeavesATornFile) {
  TestRoot root;
  ASSERT_EQ(0, AddProvider("seed"));
  for (int round = 0; round < 10; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The loop has no end, so the child can never run on into the parent's checks; only the
      // signal stops it.
      for (int i = 0;; ++i) {
        std::string name =
            "p" + std::to_string(round) + "-" + std::to_string(i);
        AddProvider(name);
        // After every 20 additions the same 20 are rewritten: i = 19 covers 0 to 19, i = 39 covers
        // 20 to 39. The kill can thus land in either kind of update.
        if (i % 20 == 19) {
          for (int j = i - 19; j <= i; ++j) {
            ORVASmsTemplateReplaceApiId(
                ("p" + std::to_string(round) + "-" + std::to_string(j)).c_str(),
                "9");
          }
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + round * 7));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));

    std::string text = ReadText(root.SettingsPath());
    ASSERT_FALSE(text.empty()) << "round " << round;
    // Parsing alone would miss a file cut off at a line end, so each provider must also have its
    // final key.
    SettingsDocument doc;
    Status parsed = SettingsDocument::Parse(text, &doc);
    ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.what();
    ASSERT_NE(nullptr, doc.Find("orvasms"));
    ASSERT_NE(nullptr, doc.Find("seed"));
    for (const auto& section : doc.sections()) {
      if (section.name == "orvasms") continue;
      ASSERT_NE(nullptr, section.Find("https")) << section.name;  // last key
    }
  }
  // A killed writer may leave its temporary behind; it only has to be gone after the next start.
  ASSERT_EQ(0, OrvaPlatformSetRoot(root.dir().c_str()));
  for (const auto& name : DirEntries(root.Path("/usr/orva/etc"))) {
    EXPECT_EQ(std::string::npos, name.find(".tmp.")) << name;
  }
}

}  // namespace
}  // namespace orva
