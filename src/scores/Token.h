// The signed form token: it carries the six times and an expiry to the post, signed with the
// server's secret (HMAC-SHA-256), and a nonce that the store records so it is taken once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/Rules.h"

namespace scores {

// A token is valid this long after its page was served.
inline constexpr int64_t kTokenLifetimeSeconds = 3600;

struct TokenClaims {
  Times times{};
  int64_t expires = 0;  // Unix seconds
  std::string nonce;    // 32 hex digits
};

// 32 random bytes as 64 hex digits: a new secret for a new database.
std::string NewSecret();
// 16 random bytes as 32 hex digits.
std::string NewNonce();

// "1.<expires>.<nonce>.<t1>,...,<t6>.<hex HMAC of everything before it>". Only digits, hex, '.'
// and ',': it goes into a form field and a URL without encoding.
std::string MintToken(std::string_view secret, const TokenClaims& claims);

enum class TokenCheck { Valid, Forged, Expired };
// Checks the signature in constant time, then the form and the expiry against `now`. `claims` is
// filled only for a valid token.
TokenCheck VerifyToken(std::string_view secret, std::string_view token, int64_t now,
                       TokenClaims& claims);

}  // namespace scores
