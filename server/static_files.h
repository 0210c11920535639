// The management page's files, served from one directory.
#ifndef ORVA_SERVER_STATIC_FILES_H_
#define ORVA_SERVER_STATIC_FILES_H_

#include <string>

namespace orva {

struct StaticFile {
  std::string content_type;
  std::string body;
};

class StaticFiles {
 public:
  explicit StaticFiles(std::string root);

  // Finds the regular file for a decoded URL path ("/" and any path ending
  // in "/" mean its index.html). False for a path that is not absolute,
  // holds "." or ".." segments, a backslash or a NUL, names no regular
  // file, or resolves (symbolic links followed) outside the root.
  bool Lookup(const std::string& url_path, StaticFile* out) const;

  // Content type by file name extension; application/octet-stream when
  // the extension is not known.
  static std::string ContentType(const std::string& path);

 private:
  std::string root_;  // resolved, without trailing slash
};

}  // namespace orva

#endif  // ORVA_SERVER_STATIC_FILES_H_
