// Building the C records handed to the module: malloc'd blocks whose
// strings are strdup'd, so the module can free and replace them.
#ifndef ORVA_APPLIANCE_RECORDS_H_
#define ORVA_APPLIANCE_RECORDS_H_

#include <string>

namespace orva {

// A strdup'd copy, or null when memory ran out.
char* CopyString(const std::string& s);

// The text of a possibly null C string.
inline std::string TextOf(const char* s) { return s == nullptr ? "" : s; }

// Parses a decimal int field; false when text is not a whole int.
bool ParseIntField(const std::string& text, int* value);

}  // namespace orva

#endif  // ORVA_APPLIANCE_RECORDS_H_
