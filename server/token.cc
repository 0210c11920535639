/*
 * Obtains the access token at startup and compares request headers with it. A token from the
 * environment wins outright and no file is touched. Otherwise creation of the token file is
 * attempted first and the file is then read back, whether it was new or already there, so both
 * cases pass the same validity check. Buffers that held raw or hex token bytes are wiped after
 * use, though the returned strings are not.
 */
#include "server/token.h"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace orva {
namespace {

constexpr size_t kTokenBytes = 32;
constexpr size_t kMaxTokenLength = 512;

bool ReadTokenFile(const std::string& path, std::string* token,
                   std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read token file " + path + ": " + strerror(errno);
    return false;
  }
  std::string line;
  std::getline(in, line);
  // Trailing spaces and a carriage return are dropped, so a file saved with CRLF line ends still
  // yields a valid token.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  if (!IsValidToken(line)) {
    *error = "token file " + path + " holds no valid token";
    return false;
  }
  *token = line;
  return true;
}

// Writes a new token into a temporary file beside path and links it into
// place, so path never exists half-written and an existing file is kept.
// Returns 0 when created, EEXIST when path already existed, else errno.
int CreateTokenFile(const std::string& path) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(&tmp[0]);  // mode 0600
  if (fd < 0) return errno;
  std::string text = GenerateToken() + "\n";
  int err = 0;
  // A short write may leave errno at zero; EIO then keeps err nonzero, so an incomplete file is
  // not linked into place.
  if (write(fd, text.data(), text.size()) != ssize_t(text.size()) ||
      fsync(fd) != 0) {
    err = errno != 0 ? errno : EIO;
  }
  sodium_memzero(&text[0], text.size());
  close(fd);
  // link refuses an existing path with EEXIST, where rename would replace it and discard the token
  // already in use.
  if (err == 0 && link(tmp.c_str(), path.c_str()) != 0) err = errno;
  unlink(tmp.c_str());
  return err;
}

}  // namespace

std::string GenerateToken() {
  if (sodium_init() < 0) abort();  // no usable random source
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof(bytes));
  // Two digits per byte plus the terminator: 32 bytes need 65 characters.
  char hex[kTokenBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof(hex), bytes, sizeof(bytes));
  sodium_memzero(bytes, sizeof(bytes));
  std::string token(hex);
  sodium_memzero(hex, sizeof(hex));
  return token;
}

bool IsValidToken(const std::string& token) {
  if (token.empty() || token.size() > kMaxTokenLength) return false;
  // The unsigned type makes bytes from 0x80 up compare as large values, so they are refused as
  // well.
  for (unsigned char c : token) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

bool ResolveToken(const char* env_token, const std::string& token_file,
                  TokenSource* out, std::string* error) {
  if (env_token != nullptr) {
    if (!IsValidToken(env_token)) {
      *error = "ORVA_WEBAPI_TOKEN must be 1 to 512 visible ASCII characters";
      return false;
    }
    out->token = env_token;
    out->file.clear();
    return true;
  }
  // On later starts EEXIST is the expected result and simply leads on to reading the file.
  int err = CreateTokenFile(token_file);
  if (err != 0 && err != EEXIST) {
    *error = "cannot create token file " + token_file + ": " + strerror(err);
    return false;
  }
  out->file = token_file;
  return ReadTokenFile(token_file, &out->token, error);
}

bool BearerMatches(const std::string& header, const std::string& token) {
  static const char kScheme[] = "bearer ";
  const size_t scheme_length = sizeof(kScheme) - 1;
  // sodium_memcmp reads token.size() bytes from both sides, so the lengths must agree first. The
  // scheme with its space is 7 characters; a 64-digit token needs a header of exactly 71.
  if (header.size() != scheme_length + token.size() || token.empty()) {
    return false;
  }
  if (strncasecmp(header.c_str(), kScheme, scheme_length) != 0) return false;
  return sodium_memcmp(header.data() + scheme_length, token.data(),
                       token.size()) == 0;
}

}  // namespace orva
