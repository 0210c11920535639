// The sectioned key=value text format of the settings file:
//
//   [section]
//   key=value
//
// Section names, keys and values are escaped on write so that every byte
// string round-trips and no value can add a line, a key or a section:
// "\" becomes "\\"; control bytes, DEL, bytes of 0x80 and above, and the
// characters [ ] = " become \xHH, as does a "#" or ";" that would start
// a key line. On read, \\ and \xHH are decoded, as are
// \n, \r and \t for hand-written values; any other backslash is kept as is.
// Blank lines and lines starting with "#" or ";" are comments and are not
// kept when the file is rewritten.
#ifndef ORVA_APPLIANCE_SETTINGS_FILE_H_
#define ORVA_APPLIANCE_SETTINGS_FILE_H_

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "appliance/status.h"

namespace orva {

std::string EscapeText(const std::string& raw);
std::string UnescapeText(const std::string& escaped);

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of key, or null when absent (the first one wins).
  const std::string* Find(const std::string& key) const;
  // Replaces key's value, or appends key.
  void Set(const std::string& key, const std::string& value);
};

// A parsed file: its sections in file order, with a name index so that a
// lookup stays cheap however many sections there are.
class SettingsDocument {
 public:
  const std::vector<Section>& sections() const { return sections_; }

  // The first section of that name, or null.
  const Section* Find(const std::string& name) const;
  Section* Find(const std::string& name);

  // Appends a new section; REQUIRES: no section of that name exists.
  Section* Add(const std::string& name);
  // Removes every section of that name; returns how many there were.
  int Remove(const std::string& name);
  // Renames a section; REQUIRES: from exists and to does not.
  void Rename(const std::string& from, const std::string& to);

  std::string Serialize() const;
  // Fails with EBADMSG for a line that is neither a section header, a
  // key=value line inside a section, a comment nor blank.
  static Status Parse(const std::string& text, SettingsDocument* doc);

 private:
  void Reindex();

  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace orva

#endif  // ORVA_APPLIANCE_SETTINGS_FILE_H_
