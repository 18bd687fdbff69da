// Signed form tokens over OpenSSL's HMAC-SHA-256 and random generator.
#include "scores/Token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace scores {

namespace {

// Makes and checks the signed text that carries a form's claims. MintToken writes the claims as a
// payload and appends its Mac; VerifyToken computes the Mac again over the received payload, and
// only when it matches does ParseClaims read the fields. Nothing is stored here, so the same token
// verifies again until it expires; spending the nonce is the caller's part.
std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // Anything but 1 means the buffer holds no usable random bytes, so no secret or nonce is made
  // from it.
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("the random generator failed");
  return Hex(buffer.data(), bytes);
}

std::string Mac(std::string_view secret, std::string_view payload) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac, &length))
    throw std::runtime_error("HMAC failed");
  return Hex(mac, length);
}

bool ParseNumber(std::string_view text, int64_t& out) {
  // Nineteen digits are as many as an int64_t can have; from_chars reports the 19-digit values
  // that still overflow. A leading zero is refused, so "7" passes and "07" does not.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool IsHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The signed claims; false on any deviation from the form MintToken writes.
bool ParseClaims(std::string_view payload, TokenClaims& claims) {
  // Splits at each dot, keeping empty parts, so a stray dot changes the count and fails the test
  // for four.
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t dot = payload.find('.', start);
    parts.push_back(payload.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4 || parts[0] != "1" || !ParseNumber(parts[1], claims.expires) ||
      !IsHex(parts[2], 32))
    return false;
  claims.nonce = std::string(parts[2]);
  std::string_view list = parts[3];
  for (size_t i = 0; i < claims.times.size(); ++i) {
    size_t comma = list.find(',');
    bool last = i + 1 == claims.times.size();
    // The last time must have no comma after it and the others must have one, so too few or too
    // many times both fail.
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseNumber(list.substr(0, comma), claims.times[i]) || claims.times[i] > kMaxSeconds)
      return false;
    if (!last) list.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

std::string NewSecret() { return RandomHex(32); }
std::string NewNonce() { return RandomHex(16); }

// The claims are not checked here: a nonce that is not 32 lowercase hex digits, or a time above
// kMaxSeconds, gives a token that VerifyToken calls Forged.
std::string MintToken(std::string_view secret, const TokenClaims& claims) {
  std::string payload = "1." + std::to_string(claims.expires) + "." + claims.nonce + ".";
  for (size_t i = 0; i < claims.times.size(); ++i) {
    if (i) payload += ",";
    payload += std::to_string(claims.times[i]);
  }
  return payload + "." + Mac(secret, payload);
}

TokenCheck VerifyToken(std::string_view secret, std::string_view token, int64_t now,
                       TokenClaims& claims) {
  // The signature is hex without dots, so the last dot is the one that ends the payload.
  size_t dot = token.rfind('.');
  if (dot == std::string_view::npos || token.size() > 512) return TokenCheck::Forged;
  std::string_view payload = token.substr(0, dot);
  std::string_view given = token.substr(dot + 1);
  std::string expected = Mac(secret, payload);
  // CRYPTO_memcmp reads the same length from both sides, so the sizes must be compared first.
  if (given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return TokenCheck::Forged;
  // ParseClaims may fail with some fields already filled; the local copy keeps those out of the
  // caller's `claims`.
  TokenClaims parsed;
  if (!ParseClaims(payload, parsed)) return TokenCheck::Forged;
  // The expiry second itself is too late: with expires 1000, a `now` of 999 passes and 1000 does
  // not.
  if (parsed.expires <= now) return TokenCheck::Expired;
  claims = std::move(parsed);
  return TokenCheck::Valid;
}

}  // namespace scores
