/*
 * Encrypts a password into printable text for the settings file and decrypts it again. Sealing
 * loads the key, creating it if needed, encrypts under a fresh random nonce and encodes nonce and
 * ciphertext together as base64 behind a prefix. Opening checks the prefix, decodes, splits off
 * the nonce and lets secretbox authenticate the rest. The key is read from disk for each operation
 * and wiped from its buffer after use.
 */
#include "appliance/secret_box.h"

#include <errno.h>
#include <sodium.h>

#include <vector>

#include "appliance/atomic_file.h"

namespace orva {
namespace {

// The static runs sodium_init once, even with several threads. It returns 1 when the library was
// already initialized, so only negative values are failures.
Status InitSodium() {
  static const int rc = sodium_init();
  if (rc < 0) return ORVA_ERROR(EIO, "sodium_init");
  return Status();
}

// Reads the key, creating it first when create is set and it is missing.
Status LoadKey(const std::string& key_path, bool create, std::string* key) {
  ORVA_RETURN_IF_ERROR(InitSodium());
  Status status = ReadWholeFile(key_path, key, nullptr);
  if (!status.ok() && status.code() == ENOENT && create) {
    std::string fresh(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(&fresh[0], fresh.size());
    bool created = false;
    // Exclusive creation matters: overwriting a key that another process has just made would leave
    // values sealed under it unreadable.
    status = CreateFileExclusive(key_path, fresh, 0600, &created);
    sodium_memzero(&fresh[0], fresh.size());
    ORVA_RETURN_IF_ERROR(status);
    // Whoever won the creation race, its key is the one on disk.
    status = ReadWholeFile(key_path, key, nullptr);
  }
  ORVA_RETURN_IF_ERROR(status);
  // secretbox reads a fixed number of key bytes without knowing the string's length, so a shorter
  // key would be read past its end.
  if (key->size() != crypto_secretbox_KEYBYTES) {
    return ORVA_ERROR(EBADMSG, "password key file has the wrong size");
  }
  return Status();
}

void Wipe(std::string* s) {
  if (!s->empty()) sodium_memzero(&(*s)[0], s->size());
}

}  // namespace

Status SealSecret(const std::string& key_path, const std::string& plain,
                  std::string* sealed) {
  if (plain.empty()) {
    sealed->clear();
    return Status();
  }
  std::string key;
  ORVA_RETURN_IF_ERROR(LoadKey(key_path, true, &key));
  // Holds nonce, then authentication tag, then ciphertext. An 8-byte password needs 24 + 16 + 8 =
  // 48 bytes, which become 64 base64 characters.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES +
                                 crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  // A nonce must not repeat under one key; a random one also makes equal passwords seal to
  // different text.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key.data()));
  Wipe(&key);
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_encoded_len(box.size(), variant), '\0');
  sodium_bin2base64(&text[0], text.size(), box.data(), box.size(), variant);
  text.resize(text.size() - 1);  // the terminating NUL
  *sealed = kSealedPrefix + text;
  return Status();
}

Status OpenSecret(const std::string& key_path, const std::string& stored,
                  std::string* plain) {
  const std::string prefix = kSealedPrefix;
  if (stored.compare(0, prefix.size(), prefix) != 0) {
    *plain = stored;
    return Status();
  }
  // Base64 decodes to fewer bytes than it has characters, so the stored length is always enough
  // room.
  std::vector<unsigned char> box(stored.size());
  size_t box_len = 0;
  if (sodium_base642bin(box.data(), box.size(), stored.data() + prefix.size(),
                        stored.size() - prefix.size(), nullptr, &box_len,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      box_len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return ORVA_ERROR(EBADMSG, "sealed password is damaged");
  }
  std::string key;
  // The key is not created here, because a new key could not open a value sealed under another
  // one.
  ORVA_RETURN_IF_ERROR(LoadKey(key_path, false, &key));
  const unsigned char* nonce = box.data();
  size_t cipher_len = box_len - crypto_secretbox_NONCEBYTES;
  // box_len was checked above, so this subtraction cannot wrap around.
  std::string out(cipher_len - crypto_secretbox_MACBYTES, '\0');
  int rc = crypto_secretbox_open_easy(
      reinterpret_cast<unsigned char*>(&out[0]),
      nonce + crypto_secretbox_NONCEBYTES, cipher_len, nonce,
      reinterpret_cast<const unsigned char*>(key.data()));
  Wipe(&key);
  if (rc != 0) return ORVA_ERROR(EBADMSG, "sealed password does not open");
  *plain = std::move(out);
  return Status();
}

}  // namespace orva
