// Client address ranges: parsing, matching and their canonical text.
#include "scores/AddressRange.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace scores {

namespace {

// Reads an address into a family flag and 16 bytes, and compares such values bit by bit. Parse
// cuts the text at the slash, has ParseAddress read the left part and clears the bits past the
// prefix, so Text prints one form for equal ranges. Contains reads its argument through the same
// ParseAddress, so both sides meet in the same form.
struct Address {
  bool v4 = false;
  std::array<uint8_t, 16> bytes{};
};

std::optional<Address> ParseAddress(std::string_view text) {
  // Within brackets, as in a URL or a log.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  // inet_pton wants a terminated string, which a string_view does not promise.
  std::string s(text);
  Address a;
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    a.v4 = true;
    std::memcpy(a.bytes.data(), &v4, 4);
    return a;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
  std::memcpy(a.bytes.data(), &v6, 16);
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(a.bytes.data(), kMapped, 12) == 0) {
    a.v4 = true;
    std::memmove(a.bytes.data(), a.bytes.data() + 12, 4);
    std::memset(a.bytes.data() + 4, 0, 12);
  }
  return a;
}

bool SamePrefix(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& b, int bits) {
  int whole = bits / 8;
  if (std::memcmp(a.data(), b.data(), static_cast<size_t>(whole)) != 0) return false;
  int rest = bits % 8;
  if (rest == 0) return true;
  // For /20, two whole bytes match first, then mask 0xF0 compares the top four bits of the third.
  // The return above also keeps /128 from indexing byte 16.
  uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

std::optional<AddressRange> AddressRange::Parse(std::string_view text) {
  size_t slash = text.find('/');
  std::optional<Address> address = ParseAddress(text.substr(0, slash));
  if (!address) return std::nullopt;
  // A mapped address counts as 32 bits wide here, so its prefix may not exceed 32.
  const int width = address->v4 ? 32 : 128;
  int prefix = width;
  if (slash != std::string_view::npos) {
    std::string_view digits = text.substr(slash + 1);
    // from_chars accepts a minus sign and stops at the first non-digit, hence the tests of sign
    // and end.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
    if (digits.empty() || digits.size() > 3 || ec != std::errc() ||
        end != digits.data() + digits.size() || prefix < 0 || prefix > width)
      return std::nullopt;
  }
  AddressRange range;
  range.v4_ = address->v4;
  range.prefix_ = prefix;
  for (int bit = prefix; bit < width; ++bit)
    address->bytes[bit / 8] &= static_cast<uint8_t>(~(0x80 >> (bit % 8)));
  range.bytes_ = address->bytes;
  return range;
}

bool AddressRange::Contains(std::string_view text) const {
  std::optional<Address> address = ParseAddress(text);
  return address && address->v4 == v4_ && SamePrefix(address->bytes, bytes_, prefix_);
}

std::string AddressRange::Text() const {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(v4_ ? AF_INET : AF_INET6, bytes_.data(), text, sizeof text);
  return std::string(text) + "/" + std::to_string(prefix_);
}

}  // namespace scores
