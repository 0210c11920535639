// The key=value files of the core library: OLIBCFileGetKeyValue reads any
// of them, OLIBCINFOSetKeyValue writes the system information file. Lines
// have the form key="value"; the value is escaped as in the settings file
// (settings_file.h), so it cannot add a line or end its quotes early. An
// unquoted value written by hand is read as it stands.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "appliance/atomic_file.h"
#include "appliance/last_error.h"
#include "appliance/platform_root.h"
#include "appliance/settings_file.h"
#include "platform/orva_libc.h"

namespace orva {
namespace {

// Accepts only printable ASCII and refuses the characters that carry meaning in a line. A key
// holding '=' would be split at the wrong place when read back, and a newline would start a second
// line. SetKeyValue relies on this because it writes the key unescaped.
bool IsKey(const char* key) {
  if (key == nullptr || key[0] == '\0') return false;
  for (const char* p = key; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c >= 0x7F || c == '=' || c == '"' || c == '#' ||
        c == ';' || c == '\\') {
      return false;
    }
  }
  return true;
}

// A final newline yields no extra empty line: "a\nb\n" gives "a" and "b". SetKeyValue ends every
// line with a newline again, so repeated writes don't make the file grow. Blank lines in between
// are kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// True when line sets key; *value gets its decoded value.
bool MatchLine(const std::string& line, const std::string& key,
               std::string* value) {
  // The '=' must follow the key directly, so key "lang" doesn't match the line "language=en". The
  // size test comes first because it makes the index key.size() valid.
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
      line[key.size()] != '=') {
    return false;
  }
  std::string raw = line.substr(key.size() + 1);
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  // Two characters are needed for a pair of quotes; otherwise a lone quote would count as both the
  // opening and the closing one.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    *value = UnescapeText(raw.substr(1, raw.size() - 2));
  } else {
    *value = raw;
  }
  return true;
}

Status ReadLines(const std::string& path, std::vector<std::string>* lines,
                 mode_t* mode) {
  std::string text;
  struct stat st;
  Status status = ReadWholeFile(path, &text, &st);
  if (!status.ok()) return status;
  // Keeps the permission bits and drops the file type. On a failed read neither output is touched,
  // so the caller's defaults stand.
  if (mode != nullptr) *mode = st.st_mode & 07777;
  *lines = SplitLines(text);
  return Status();
}

Status GetKeyValue(const char* path, const char* key, char* buf, int size,
                   int flags, int* found) {
  *found = 0;
  if (flags != 0 || buf == nullptr || size <= 0 || key == nullptr) {
    return ORVA_ERROR(EINVAL, "bad arguments");
  }
  std::string mapped;
  ORVA_RETURN_IF_ERROR(MapPath(path, &mapped));
  std::vector<std::string> lines;
  Status status = ReadLines(mapped, &lines, nullptr);
  // A missing file counts as a missing key: the status is OK and *found stays 0, with buf
  // untouched.
  if (status.code() == ENOENT) return Status();
  ORVA_RETURN_IF_ERROR(status);
  std::string value;
  for (const auto& line : lines) {
    if (!MatchLine(line, key, &value)) continue;
    // size is at least 1 here, so size - 1 can't wrap and one byte is left for the NUL. With size
    // 4, "abcdef" is stored as "abc".
    size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    memcpy(buf, value.data(), n);
    buf[n] = '\0';
    *found = 1;
    return Status();
  }
  return Status();
}

Status SetKeyValue(const char* key, const char* value) {
  if (!IsKey(key)) return ORVA_ERROR(EINVAL, "bad key");
  if (value == nullptr) return ORVA_ERROR(EINVAL, "null value");
  std::string mapped;
  ORVA_RETURN_IF_ERROR(MapPath(kSysInfoPath, &mapped));
  CleanUpOnce();
  std::vector<std::string> lines;
  mode_t mode = 0644;  // holds no secret; other services read it
  Status status = ReadLines(mapped, &lines, &mode);
  // Any other read failure must stop here, since going on with an empty list would replace the
  // whole file with the one new line.
  if (!status.ok() && status.code() != ENOENT) return status;

  std::string line = std::string(key) + "=\"" + EscapeText(value) + "\"";
  std::string old;
  bool replaced = false;
  // Only the first match is replaced and later duplicates stay. GetKeyValue also stops at the
  // first match, so it reads the new value.
  for (auto& l : lines) {
    if (MatchLine(l, key, &old)) {
      l = line;
      replaced = true;
      break;
    }
  }
  if (!replaced) lines.push_back(line);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return ReplaceFile(mapped, text, mode);
}

}  // namespace
}  // namespace orva

extern "C" {

int OLIBCFileGetKeyValue(const char* path, const char* key, char* buf, int size,
                         int flags) {
  int found = 0;
  orva::Status status = orva::GetKeyValue(path, key, buf, size, flags, &found);
  return status.ok() ? found : orva::ReportError(status);
}

int OLIBCINFOSetKeyValue(const char* key, const char* value) {
  orva::Status status = orva::SetKeyValue(key, value);
  return status.ok() ? 0 : orva::ReportError(status);
}

}  // extern "C"
