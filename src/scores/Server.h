// The score server's HTTP side: routes, limits, deadlines, the request log and the orderly stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scores/ScoreStore.h"

namespace scores {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;              // 0: any free port
  int threads = 16;             // database work at once, off the connections' threads
  int ioThreads = 0;            // threads serving the connections; 0: one per core, at most 4
  int64_t postsPerMinute = 10;  // per client address (an IPv6 /64); 0: no limit
  int headerSeconds = 10;       // a request's whole header, from its first byte
  int bodySeconds = 10;         // a request's whole body, after its header
  int idleSeconds = 5;          // a kept-alive connection waiting for its next request
  int databaseMillis = 1500;    // a request's database work, after which it gets a 503
  size_t maxHeader = 16 * 1024;
  size_t maxBody = 4096;
  int maxConnections = 4096;
  int maxConnectionsPerClient = 32;
  std::vector<std::string> trustedProxies;  // CIDRs whose Forwarded/X-Forwarded-For is believed
  std::string chartJs = "/usr/share/javascript/chart.js/chart.min.js";
  std::string filesDir;  // its regular files served under /files/ when set
};

// A socket bound and listening before the slower parts of the start (the database, the static
// files' compression), so that an address in use is refused at once. Closed unless adopted.
struct ListeningSocket {
  int fd = -1;
  int port = 0;
  bool v6 = false;
  ListeningSocket() = default;
  ListeningSocket(ListeningSocket&& other) noexcept;
  ListeningSocket& operator=(ListeningSocket&&) = delete;
  ~ListeningSocket();
};

// Binds and listens on `host:port` (port 0: any free one). Throws when it cannot (the address in
// use).
ListeningSocket Listen(const std::string& host, int port);

class ScoreServer {
 public:
  ScoreServer(ScoreStore& store, ServerOptions options);
  ~ScoreServer();
  ScoreServer(const ScoreServer&) = delete;
  ScoreServer& operator=(const ScoreServer&) = delete;

  // Serves on `socket`, which it takes over; returns its port.
  int Adopt(ListeningSocket socket);
  // Serves until Stop; the requests in flight are finished before it returns.
  void Serve();
  // Safe from any thread, also before Serve.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "host:port" or "[v6]:port"; false when it is neither.
bool ParseListen(const std::string& text, std::string& host, int& port);

}  // namespace scores
