// A range of client addresses written as CIDR ("203.0.113.0/24", "2001:db8::/32") or one address.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scores {

class AddressRange {
 public:
  // Nothing when `text` is neither an address nor address/prefix with a prefix that fits it. The
  // bits past the prefix are cleared: "10.1.2.3/8" is 10.0.0.0/8.
  static std::optional<AddressRange> Parse(std::string_view text);

  // Whether `address` (as the server logs it: "192.0.2.7", "::1", "::ffff:192.0.2.7") is in the
  // range. An IPv4 address mapped into IPv6 is taken as the IPv4 address it carries.
  bool Contains(std::string_view address) const;

  // The range's own form, "10.0.0.0/8"; the same for every way of writing it.
  std::string Text() const;

 private:
  // IPv4 ranges keep their address in the first four bytes.
  bool v4_ = false;
  std::array<uint8_t, 16> bytes_{};
  int prefix_ = 0;
};

}  // namespace scores
