// A temporary platform root for one test: created empty, set as the
// platform root, and removed with everything under it at scope end.
#ifndef ORVA_TESTS_APPLIANCE_TEST_ROOT_H_
#define ORVA_TESTS_APPLIANCE_TEST_ROOT_H_

#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "appliance/appliance.h"

namespace orva {

class TestRoot {
 public:
  TestRoot() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/orva-appliance-XXXXXX";
    // mkdtemp fills in the X's inside this buffer, so pattern then holds the real directory name.
    char* dir = mkdtemp(&pattern[0]);
    if (dir == nullptr) ADD_FAILURE() << "mkdtemp failed";
    dir_ = pattern;
    EXPECT_EQ(0, OrvaPlatformSetRoot(dir_.c_str()));
  }
  ~TestRoot() {
    // FTW_DEPTH hands over a directory after its contents, when remove can delete it; FTW_PHYS
    // keeps the walk from following links out of the root.
    nftw(
        dir_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
          return remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  // A copy would delete the same directory a second time, perhaps while still in use.
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::string& dir() const { return dir_; }
  // A platform path ("/usr/orva/etc/orvasms.conf") as mapped here.
  std::string Path(const std::string& platform_path) const {
    return dir_ + platform_path;
  }
  std::string SettingsPath() const {
    return Path("/usr/orva/etc/orvasms.conf");
  }

 private:
  std::string dir_;
};

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Does not create directories, so the parent of path must exist.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The mask drops the file-type bits, so a plain 0644 compares equal; -1 means stat failed.
inline int FileMode(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_mode & 07777;
}

}  // namespace orva

#endif  // ORVA_TESTS_APPLIANCE_TEST_ROOT_H_
