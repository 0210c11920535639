/*
 * Turns a URL path into the contents and content type of a file below one root directory. The root
 * is resolved once, at construction. Each lookup checks the path as text, resolves it on disk,
 * confirms that the result still lies below the root and is a regular file, then reads it whole
 * into memory. Nothing is cached, so an edited file shows in the next lookup.
 */
#include "server/static_files.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace orva {
namespace {

bool SafeUrlPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos) {
    return false;
  }
  std::stringstream segments(path);
  std::string segment;
  while (std::getline(segments, segment, '/')) {
    // Whole segments are compared: "/a/../b" is refused, while "/a..b" passes.
    if (segment == "." || segment == "..") return false;
  }
  return true;
}

std::string Resolve(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails when the path does not exist; the empty string carries that to the constructor,
  // where it makes every Lookup fail, and to Lookup itself.
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer)
                                                   : std::string();
}

}  // namespace

StaticFiles::StaticFiles(std::string root) : root_(Resolve(root)) {}

bool StaticFiles::Lookup(const std::string& url_path, StaticFile* out) const {
  if (root_.empty() || !SafeUrlPath(url_path)) return false;
  std::string relative = url_path;
  if (relative.back() == '/') relative += "index.html";
  std::string file = Resolve(root_ + relative);
  // The added slash matters: with root "/srv/www", a link leading to "/srv/www-old/a" would pass a
  // bare prefix test.
  if (file.empty() || file.compare(0, root_.size() + 1, root_ + "/") != 0) {
    return false;
  }
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream body;
  body << in.rdbuf();
  out->body = body.str();
  out->content_type = ContentType(file);
  return true;
}

std::string StaticFiles::ContentType(const std::string& path) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".woff2", "font/woff2"},
  };
  for (const auto& entry : kTypes) {
    // The comparison is case-sensitive, so "logo.PNG" gets the fallback type.
    std::string ext = entry.extension;
    if (path.size() > ext.size() &&
        path.compare(path.size() - ext.size(), ext.size(), ext) == 0) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

}  // namespace orva
