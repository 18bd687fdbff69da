// A small HTTP/1.1 client for the score server's tests: one connection, kept alive or not, and the
// target sent exactly as written.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scores_test {

struct Reply {
  int status = 0;  // 0: no answer
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (any case), empty when there is none.
  std::string Header(const std::string& name) const;
  bool Has(const std::string& text) const { return body.find(text) != std::string::npos; }
};

class HttpClient {
 public:
  explicit HttpClient(int port, bool keepAlive = false);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // nullopt when no whole answer came (within 30 s).
  std::optional<Reply> Request(const std::string& method, const std::string& target,
                               const std::string& body = "", const std::string& type = "",
                               const std::vector<std::pair<std::string, std::string>>& extra = {});
  std::optional<Reply> Get(const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    return Request("GET", target, "", "", extra);
  }
  std::optional<Reply> Head(const std::string& target) { return Request("HEAD", target); }
  std::optional<Reply> Post(const std::string& target, const std::string& body,
                            const std::string& type) {
    return Request("POST", target, body, type);
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A form value with every byte but letters and digits as %XX.
std::string EncodeFormValue(const std::string& value);

}  // namespace scores_test
