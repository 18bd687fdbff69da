// The score server's HTTP side: routes, limits, timeouts, the request log and the orderly stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scores/ScoreStore.h"

namespace scores {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int threads = 16;
  int64_t postsPerMinute = 10;  // per client address; 0: no limit
  int bodySeconds = 10;         // a post's body must arrive within this
  size_t maxBody = 4096;
  std::string chartJs = "/usr/share/javascript/chart.js/chart.min.js";
  std::string filesDir;  // served under /files/ when set
};

class ScoreServer {
 public:
  ScoreServer(ScoreStore& store, ServerOptions options);
  ~ScoreServer();
  ScoreServer(const ScoreServer&) = delete;
  ScoreServer& operator=(const ScoreServer&) = delete;

  // Binds the listening socket; returns the port. Throws when it cannot.
  int Bind();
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
