// The gateway password at rest: sealed with libsodium's secretbox under a
// random key kept in its own file beside the settings file (mode 0600,
// created on first use).
#ifndef ORVA_APPLIANCE_SECRET_BOX_H_
#define ORVA_APPLIANCE_SECRET_BOX_H_

#include <string>

#include "appliance/status.h"

namespace orva {

// Marks a sealed value in the settings file; the rest is base64 of nonce
// followed by the ciphertext.
inline constexpr char kSealedPrefix[] = "sodium:";

// Seals plain under the key in key_path, creating the key when missing.
// The empty password stays "" (there is nothing to hide).
Status SealSecret(const std::string& key_path, const std::string& plain,
                  std::string* sealed);

// Opens a value read from the settings file. A value without the sealed
// prefix was written by hand in the clear and is returned as it is. A
// sealed value that does not open (missing or other key, damaged text)
// fails with EBADMSG or the key file's error.
Status OpenSecret(const std::string& key_path, const std::string& stored,
                  std::string* plain);

}  // namespace orva

#endif  // ORVA_APPLIANCE_SECRET_BOX_H_
