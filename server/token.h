// The access token of the WebAPI: where it comes from and how a request's
// Authorization header is checked against it.
#ifndef ORVA_SERVER_TOKEN_H_
#define ORVA_SERVER_TOKEN_H_

#include <string>

namespace orva {

struct TokenSource {
  std::string token;
  std::string file;  // empty when the token came from the environment
};

// A new token: 32 random bytes from libsodium, as 64 lowercase hex digits.
std::string GenerateToken();

// True for a usable token: 1 to 512 visible ASCII characters, no space.
bool IsValidToken(const std::string& token);

// Picks the token: env_token when non-null (it must be valid), else the
// first line of token_file. A missing token_file is created with a new
// token, mode 0600, atomically (a concurrent start reads the winner's
// token). False with *error set when the token is unusable or the file can
// be neither read nor created.
bool ResolveToken(const char* env_token, const std::string& token_file,
                  TokenSource* out, std::string* error);

// True when header is exactly "Bearer " (scheme case-insensitive) followed
// by token. The token part is compared in constant time for a given
// length.
bool BearerMatches(const std::string& header, const std::string& token);

}  // namespace orva

#endif  // ORVA_SERVER_TOKEN_H_
