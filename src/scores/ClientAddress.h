// Who a request comes from: the peer, or behind a trusted reverse proxy the hop it names, and the
// key the limits count that client under.
#pragma once
#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/AddressRange.h"

namespace scores {

class ClientAddress {
 public:
  // "10.0.0.0/8", "::1/128" or a bare address; false when it is neither.
  bool AddTrustedProxy(std::string_view cidr);
  bool Trusts(const boost::asio::ip::address& peer) const;

  // The client of a request that came from `peer` with these header values (empty when absent):
  // the right-most hop that is not a trusted proxy, read only when the peer itself is trusted.
  // `Forwarded` wins over `X-Forwarded-For`.
  boost::asio::ip::address ClientOf(const boost::asio::ip::address& peer,
                                    std::string_view forwarded,
                                    std::string_view forwardedFor) const;

 private:
  std::vector<AddressRange> trusted_;
};

// One address as text, IPv4-mapped IPv6 written as IPv4.
std::string AddressText(const boost::asio::ip::address& address);
// What the limits count a client under: an IPv4 address, or an IPv6 address's /64 (one
// subscriber's usual share).
std::string LimitKey(const boost::asio::ip::address& address);
// A hop as proxies write it: "1.2.3.4", "1.2.3.4:5", "[::1]:5", "::1", quoted or not.
std::optional<boost::asio::ip::address> ParseHop(std::string_view text);

}  // namespace scores
