// quillmere-scores: the score server the game's `submitscore` link reaches.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

#include "scores/Admin.h"
#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "scores/Server.h"

namespace {

constexpr const char* kUsage = R"(Usage: quillmere-scores [options]

Serves the Quillmere score boards and takes the times the game's `submitscore` link brings.

  --listen HOST:PORT       where to listen (default 127.0.0.1:8080; port 0 takes a free one)
  --db WHERE               an SQLite file (default scores.sqlite, made on the first start) or
                           postgresql://user:password@host:port/database
  --threads N              requests served at once (default 16)
  --posts-per-minute N     posts taken from one client address a minute (default 10; 0: no limit)
  --body-seconds N         time a post's form has to arrive in (default 10)
  --chart-js FILE          Chart.js to serve (default /usr/share/javascript/chart.js/chart.min.js)
  --files DIR              also serve the files of DIR under /files/
  --help                   this text

  quillmere-scores admin [--db WHERE] COMMAND ...   moderates the boards (see admin --help)

Point the game at it with `ScoreServerHost = HOST:PORT` in Quillmere.ini. One line per request
goes to standard error; SIGTERM or SIGINT stops it after the requests in flight.
)";

bool ParseCount(const std::string& text, int64_t low, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= low;
}

// Fills `options` and `db`; prints why and returns false on a bad command line.
bool ParseArguments(int argc, char** argv, scores::ServerOptions& options, std::string& db,
                    bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    if (i + 1 >= argc) {
      std::cerr << "quillmere-scores: " << arg
                << (arg.rfind("--", 0) == 0 ? " needs a value\n" : ": unknown\n");
      return false;
    }
    std::string value = argv[++i];
    int64_t n = 0;
    bool ok = true;
    if (arg == "--listen") {
      ok = scores::ParseListen(value, options.host, options.port);
    } else if (arg == "--db") {
      db = value;
      ok = !value.empty();
    } else if (arg == "--threads") {
      ok = ParseCount(value, 1, n) && n <= 1024;
      options.threads = static_cast<int>(n);
    } else if (arg == "--posts-per-minute") {
      ok = ParseCount(value, 0, n);
      options.postsPerMinute = n;
    } else if (arg == "--body-seconds") {
      ok = ParseCount(value, 1, n) && n <= 3600;
      options.bodySeconds = static_cast<int>(n);
    } else if (arg == "--chart-js") {
      options.chartJs = value;
    } else if (arg == "--files") {
      options.filesDir = value;
    } else {
      std::cerr << "quillmere-scores: unknown option " << arg << "\n";
      return false;
    }
    if (!ok) {
      std::cerr << "quillmere-scores: bad value for " << arg << ": " << value << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "admin")
    return scores::RunAdmin(argc - 1, argv + 1, std::cout, std::cerr);
  scores::ServerOptions options;
  std::string db = "scores.sqlite";
  bool help = false;
  if (!ParseArguments(argc, argv, options, db, help)) {
    std::cerr << kUsage;
    return 2;
  }
  if (help) {
    std::cout << kUsage;
    return 0;
  }

  // The stop signals are taken by one thread of their own, which may then stop the server; every
  // other thread keeps them blocked. A closed peer or a file over its size limit is an error of
  // the request, not the end of the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  try {
    scores::ScoreStore store(scores::OpenDatabase(db));
    store.Migrate(static_cast<int64_t>(std::time(nullptr)));
    scores::ScoreServer server(store, options);
    int port = server.Bind();
    std::string host =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cerr << "quillmere-scores: listening on http://" << host << ":" << port << "/ with "
              << store.Where().Describe() << std::endl;

    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      if (signalled.exchange(true)) return;  // woken by main below
      std::cerr << "quillmere-scores: " << (signal == SIGTERM ? "SIGTERM" : "SIGINT")
                << ": finishing the requests in flight" << std::endl;
      server.Stop();
    });
    server.Serve();
    if (!signalled.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cerr << "quillmere-scores: stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "quillmere-scores: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
