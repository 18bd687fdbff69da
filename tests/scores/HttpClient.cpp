// The tests' HTTP client on Beast's blocking calls.
#include "HttpClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace scores_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct HttpClient::Impl {
  asio::io_context ioc;
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
  int port = 0;
  bool keepAlive = false;
};

std::string Reply::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (beast::iequals(key, name)) return value;
  return "";
}

HttpClient::HttpClient(int port, bool keepAlive) : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  impl_->keepAlive = keepAlive;
}

HttpClient::~HttpClient() = default;

std::optional<Reply> HttpClient::Request(
    const std::string& method, const std::string& target, const std::string& body,
    const std::string& type, const std::vector<std::pair<std::string, std::string>>& extra) {
  Impl& s = *impl_;
  // A kept-alive connection the server closed meanwhile is opened again, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = !s.stream;
    beast::error_code ec;
    if (fresh) {
      s.stream.emplace(s.ioc);
      // Bytes read past the last answer belong to the old connection and would be parsed as the
      // start of the new one's first answer.
      s.buffer.clear();
      s.stream->connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                                static_cast<unsigned short>(s.port)),
                        ec);
      if (ec) {
        s.stream.reset();
        return std::nullopt;
      }
    }
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.keep_alive(s.keepAlive);
    // set replaces, so an extra header can override Host or Connection above; the content type
    // below in turn overrides an extra one.
    for (const auto& [key, value] : extra) req.set(key, value);
    // A POST with an empty body still gets its Content-Length: 0 from prepare_payload.
    if (!body.empty() || method == "POST") {
      req.set(http::field::content_type, type);
      req.body() = body;
      req.prepare_payload();
    }
    s.stream->expires_after(std::chrono::seconds(30));
    http::write(*s.stream, req, ec);
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD answer may give a Content-Length with no body after it; without skip the read would
    // wait for those bytes.
    parser.skip(method == "HEAD");
    if (!ec) http::read(*s.stream, s.buffer, parser, ec);
    if (ec) {
      s.stream.reset();
      if (fresh) return std::nullopt;
      continue;
    }
    auto res = parser.release();
    Reply reply;
    reply.status = res.result_int();
    reply.body = std::move(res.body());
    for (const auto& field : res)
      reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    if (!s.keepAlive || !res.keep_alive()) s.stream.reset();
    return reply;
  }
  return std::nullopt;
}

std::string EncodeFormValue(const std::string& value) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    // isalnum is undefined for negative values, and the shift below needs 0 to 255: byte C3 gives
    // %C3, a space %20.
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace scores_test
