/*
 * Holds a settings file as an ordered list of sections with key and value entries, and converts it
 * to and from text. Parse splits the text into lines, unescapes names, keys and values, and builds
 * an index from section name to position; Serialize escapes and writes them back in the same
 * order. Lookups go through the index, so whatever moves or renames sections must rebuild it.
 * Comments and blank lines are not kept, so a rewrite drops them.
 */
#include "appliance/settings_file.h"

#include <errno.h>

namespace orva {
namespace {

// Covers the bytes that would break the line format, plus everything outside printable ASCII. The
// backslash is left to EscapeText, which doubles it.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '[' || c == ']' || c == '=' || c == '"';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeText(const std::string& raw) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  for (unsigned char c : raw) {
    if (c == '\\') {
      out += "\\\\";
    } else if (NeedsEscape(c)) {
      out += "\\x";
      // The high four bits come first: a newline, 0x0A, becomes "\x0A".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Also accepts \n, \r and \t, which EscapeText does not produce. An unknown or cut-off escape is
// kept literally, so "\q" stays "\q".
std::string UnescapeText(const std::string& escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c != '\\' || i + 1 == escaped.size()) {
      out += c;
      continue;
    }
    char next = escaped[i + 1];
    if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next == 'n' || next == 'r' || next == 't') {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
      ++i;
    } else if (next == 'x' && i + 3 < escaped.size() &&
               HexValue(escaped[i + 2]) >= 0 && HexValue(escaped[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(escaped[i + 2]) * 16 +
                               HexValue(escaped[i + 3]));
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

const std::string* Section::Find(const std::string& key) const {
  for (const auto& entry : entries) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// Overwrites the first entry with this key in place, so the order of the file is kept; a new key
// goes to the end.
void Section::Set(const std::string& key, const std::string& value) {
  for (auto& entry : entries) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  entries.emplace_back(key, value);
}

const Section* SettingsDocument::Find(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

Section* SettingsDocument::Find(const std::string& name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// The push may reallocate the list, so Section pointers obtained earlier are invalid afterwards.
// The index stores positions and is unaffected. If the name already exists, emplace leaves the
// index on the older section.
Section* SettingsDocument::Add(const std::string& name) {
  sections_.push_back(Section{name, {}});
  index_.emplace(name, sections_.size() - 1);
  return &sections_.back();
}

// Removes duplicates of the name as well and returns how many sections went. Later positions
// shift, hence the rebuilt index.
int SettingsDocument::Remove(const std::string& name) {
  size_t before = sections_.size();
  std::vector<Section> kept;
  kept.reserve(before);
  for (auto& section : sections_) {
    if (section.name != name) kept.push_back(std::move(section));
  }
  sections_ = std::move(kept);
  Reindex();
  return static_cast<int>(before - sections_.size());
}

// from must name an existing section, because the result of Find is used unchecked. Only the
// section that Find reaches is renamed; a later duplicate of from then becomes reachable.
void SettingsDocument::Rename(const std::string& from, const std::string& to) {
  Find(from)->name = to;
  Reindex();
}

void SettingsDocument::Reindex() {
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) {
    index_.emplace(sections_[i].name, i);  // keeps the first of duplicates
  }
}

std::string SettingsDocument::Serialize() const {
  std::string out;
  for (const auto& section : sections_) {
    if (!out.empty()) out += '\n';
    out += '[';
    out += EscapeText(section.name);
    out += "]\n";
    for (const auto& entry : section.entries) {
      std::string key = EscapeText(entry.first);
      // A key line must not read back as a comment.
      if (!key.empty() && (key[0] == '#' || key[0] == ';')) {
        // The marker is written as its hex escape, so the key "#a" becomes "\x23a" and reads back
        // unchanged.
        key = (key[0] == '#' ? "\\x23" : "\\x3B") + key.substr(1);
      }
      out += key;
      out += '=';
      out += EscapeText(entry.second);
      out += '\n';
    }
  }
  return out;
}

// Builds into a local document and assigns *doc only at the end, so a malformed file leaves the
// caller's document as it was.
Status SettingsDocument::Parse(const std::string& text, SettingsDocument* doc) {
  SettingsDocument parsed;
  Section* current = nullptr;
  size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // Accepts CRLF line ends. A carriage return belonging to a value is not lost, since EscapeText
    // writes it as \x0D.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // The shortest valid header is "[a]"; "[]" has no name and is refused.
      if (line.back() != ']' || line.size() < 3) {
        return ORVA_ERROR(
            EBADMSG, "bad section header, line " + std::to_string(line_number));
      }
      std::string name = UnescapeText(line.substr(1, line.size() - 2));
      // A repeated header continues nothing: its keys go to a section
      // that lookups never reach, and a rewrite keeps it as it was.
      parsed.sections_.push_back(Section{name, {}});
      current = &parsed.sections_.back();
      continue;
    }
    // The first "=" splits the line, as one inside a key is written escaped. Spaces are not
    // trimmed: "a = b" gives the key "a " and the value " b".
    size_t eq = line.find('=');
    if (eq == std::string::npos || current == nullptr) {
      return ORVA_ERROR(EBADMSG, "bad line " + std::to_string(line_number));
    }
    current->entries.emplace_back(UnescapeText(line.substr(0, eq)),
                                  UnescapeText(line.substr(eq + 1)));
  }
  parsed.Reindex();
  *doc = std::move(parsed);
  return Status();
}

}  // namespace orva
