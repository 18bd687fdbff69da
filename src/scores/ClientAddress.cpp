// The client behind trusted proxies and the key its limits count under.
#include "scores/ClientAddress.h"

namespace scores {

namespace {

using boost::asio::ip::address;
using boost::asio::ip::address_v6;

// Finds the address a request counts under. ClientOf starts from the peer and, if Trusts accepts
// it, walks the hops that Hops and ParseHop read from the headers, from the nearest proxy
// outwards. Addresses pass through Plain on the way, so a mapped IPv4 address is compared, printed
// and counted as IPv4.
address Plain(const address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  return a;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Only `a` is lowered, so `b` must be given in lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The hops of the headers, left (the first client) to right (the nearest proxy); an entry that is
// no address stays as nullopt.
std::vector<std::optional<address>> Hops(std::string_view forwarded,
                                         std::string_view forwardedFor) {
  std::vector<std::optional<address>> hops;
  // A Forwarded header that is not blank decides alone, even if it names no client.
  if (!Trim(forwarded).empty()) {
    while (!forwarded.empty()) {
      size_t comma = forwarded.find(',');
      std::string_view element = forwarded.substr(0, comma);
      forwarded =
          comma == std::string_view::npos ? std::string_view() : forwarded.substr(comma + 1);
      bool found = false;
      while (!element.empty()) {
        size_t semi = element.find(';');
        std::string_view pair = Trim(element.substr(0, semi));
        element = semi == std::string_view::npos ? std::string_view() : element.substr(semi + 1);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos || !EqualsNoCase(Trim(pair.substr(0, eq)), "for"))
          continue;
        hops.push_back(ParseHop(Trim(pair.substr(eq + 1))));
        found = true;
        break;
      }
      // An element without "for" keeps its place as nullopt, so that ClientOf stops there instead
      // of passing over a proxy.
      if (!found) hops.emplace_back();
    }
    return hops;
  }
  while (!forwardedFor.empty()) {
    size_t comma = forwardedFor.find(',');
    hops.push_back(ParseHop(Trim(forwardedFor.substr(0, comma))));
    forwardedFor =
        comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(comma + 1);
  }
  return hops;
}

}  // namespace

std::optional<address> ParseHop(std::string_view text) {
  // Quotes go first, so that the bracket test sees the '[' of a quoted "[::1]:5".
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    text = text.substr(1, close - 1);
  } else if (text.find(':') != text.rfind(':')) {
    // Bare IPv6: several colons, no port.
  } else if (size_t colon = text.find(':'); colon != std::string_view::npos) {
    text = text.substr(0, colon);
  }
  boost::system::error_code ec;
  // With an error code this does not throw; words such as "unknown" end as nullopt.
  address a = boost::asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return Plain(a);
}

bool ClientAddress::AddTrustedProxy(std::string_view cidr) {
  std::optional<AddressRange> range = AddressRange::Parse(cidr);
  if (!range) return false;
  trusted_.push_back(*range);
  return true;
}

bool ClientAddress::Trusts(const address& peer) const {
  // As text, because AddressRange::Contains takes text.
  const std::string text = AddressText(peer);
  for (const AddressRange& r : trusted_)
    if (r.Contains(text)) return true;
  return false;
}

address ClientAddress::ClientOf(const address& peer, std::string_view forwarded,
                                std::string_view forwardedFor) const {
  address client = Plain(peer);
  if (!Trusts(client)) return client;
  std::vector<std::optional<address>> hops = Hops(forwarded, forwardedFor);
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    // A hop that is no address cannot be counted on: the last proxy that named it stands in.
    if (!*hop) return client;
    client = **hop;
    if (!Trusts(client)) return client;
  }
  // Reached when every hop is trusted, giving the left-most one, or when there are no hops, giving
  // the peer.
  return client;
}

std::string AddressText(const address& a) { return Plain(a).to_string(); }

std::string LimitKey(const address& a) {
  address p = Plain(a);
  if (p.is_v4()) return p.to_string();
  auto bytes = p.to_v6().to_bytes();
  // Clears the lower 64 bits: 2001:db8:1:2:3:4:5:6 counts under "2001:db8:1:2::/64", so changing
  // the lower half does not earn a fresh limit.
  for (size_t i = 8; i < 16; ++i) bytes[i] = 0;
  return address_v6(bytes).to_string() + "/64";
}

}  // namespace scores
