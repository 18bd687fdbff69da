// quillmere-scores: the score server the game's `submitscore` link reaches.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "scores/Admin.h"
#include "scores/ClientAddress.h"
#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "scores/Server.h"

namespace {

// Starts the score server from its command line and stays until it is stopped, or hands over to
// the admin command. ParseArguments fills the options, then main blocks the stop signals, fits the
// connection limit to the process's descriptors, binds the port, opens and migrates the database,
// and serves. A waiter thread turns SIGTERM or SIGINT into a call of Stop, which lets Serve return
// on the main thread. A bad command line exits with 2, a reported exception with 1. The defaults
// in this text are written by hand and must be kept in step with the options.
constexpr const char* kUsage = R"(Usage: quillmere-scores [options]

Serves the Quillmere score boards and takes the times the game's `submitscore` link brings.

  --listen HOST:PORT       where to listen (default 127.0.0.1:8080; port 0 takes a free one);
                           an address already in use is an error
  --db WHERE               an SQLite file (default scores.sqlite, made on the first start) or
                           postgresql://user@host:port/database; the password comes from libpq's
                           PGPASSWORD, PGPASSFILE (~/.pgpass) or a service file (PGSERVICE,
                           postgresql:///?service=NAME), never from this command line
  --threads N              database requests at once, off the connections' threads (default 16)
  --io-threads N           threads serving the connections (default: one per core, at most 4)
  --posts-per-minute N     posts taken from one client a minute (default 10; 0: no limit)
  --header-seconds N       a request's whole header must arrive within this, from its first
                           byte (default 10)
  --body-seconds N         a request's whole body must arrive within this (default 10)
  --idle-seconds N         a kept-alive connection may wait this long for its next request
                           (default 5)
  --db-millis N            a request's database work, after which it is answered 503 (default
                           1500); PostgreSQL's statement_timeout and SQLite's busy wait as well
  --max-header-bytes N     a request's header in all (default 16384; larger: 431, a longer
                           address: 414)
  --max-body-bytes N       a request's body (default 4096; larger: 413)
  --max-connections N      connections open at once (default 4096); past it new ones are closed
                           at once, and counted
  --max-connections-per-client N
                           connections open at once from one client address, an IPv6 /64 for
                           IPv6 (default 32)
  --trusted-proxy CIDR     a reverse proxy (repeatable): only a request from one of these has
                           its client taken from Forwarded or X-Forwarded-For, the right-most
                           hop that is no trusted proxy; its connections have no limit per client
  --chart-js FILE          Chart.js to serve (default /usr/share/javascript/chart.js/chart.min.js)
  --files DIR              also serve the regular files inside DIR under /files/
  --help                   this text

  quillmere-scores admin [--db WHERE] COMMAND ...   moderates the boards (see admin --help)

Point the game at it with `ScoreServerHost = HOST:PORT` in Quillmere.ini. One line per request
goes to standard error. GET /healthz answers 200 while the database answers, else 503; GET
/metrics gives the counters in Prometheus' text format. SIGTERM or SIGINT stops it after the
requests in flight.
)";

// Takes the whole text or nothing: "16x" stops before the x and fails, and a number too large for
// int64_t comes back as an error. Only the lower bound is tested here; the caller compares the
// upper one.
bool ParseCount(const std::string& text, int64_t low, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= low;
}

// Fills `options` and `db`; prints why and returns false on a bad command line.
bool ParseArguments(int argc, char** argv, scores::ServerOptions& options, std::string& db,
                    bool& help) {
  // A numeric option: its accepted range, both ends included, and the setter that stores the
  // value.
  struct Number {
    const char* name;
    int64_t low, high;
    std::function<void(int64_t)> set;
  };
  // The upper bounds also keep the setters' casts lossless, as 1000000 fits an int. The setters
  // hold a reference to `options`, so the table must not outlive this call.
  const Number numbers[] = {
      {"--threads", 1, 1024, [&](int64_t n) { options.threads = static_cast<int>(n); }},
      {"--io-threads", 1, 64, [&](int64_t n) { options.ioThreads = static_cast<int>(n); }},
      {"--posts-per-minute", 0, INT64_MAX, [&](int64_t n) { options.postsPerMinute = n; }},
      {"--header-seconds", 1, 3600,
       [&](int64_t n) { options.headerSeconds = static_cast<int>(n); }},
      {"--body-seconds", 1, 3600, [&](int64_t n) { options.bodySeconds = static_cast<int>(n); }},
      {"--idle-seconds", 1, 3600, [&](int64_t n) { options.idleSeconds = static_cast<int>(n); }},
      {"--db-millis", 100, 600000,
       [&](int64_t n) { options.databaseMillis = static_cast<int>(n); }},
      {"--max-header-bytes", 1024, 1 << 20,
       [&](int64_t n) { options.maxHeader = static_cast<size_t>(n); }},
      {"--max-body-bytes", 1024, 1 << 20,
       [&](int64_t n) { options.maxBody = static_cast<size_t>(n); }},
      {"--max-connections", 1, 1000000,
       [&](int64_t n) { options.maxConnections = static_cast<int>(n); }},
      {"--max-connections-per-client", 1, 1000000,
       [&](int64_t n) { options.maxConnectionsPerClient = static_cast<int>(n); }},
  };
  // The options whose value is text. A new one needs its name here, to be known, and a branch
  // below; without the branch its value would be read and dropped.
  const char* const texts[] = {"--listen", "--db", "--chart-js", "--files", "--trusted-proxy"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Help ends the parsing at once: what follows it is not looked at, but an error before it has
    // already returned false.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    const Number* number = nullptr;
    for (const Number& n : numbers)
      if (arg == n.name) number = &n;
    bool known = number != nullptr;
    for (const char* t : texts) known = known || arg == t;
    if (!known) {
      std::cerr << "quillmere-scores: unknown option " << arg << "\n";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, so "--db --listen" names a
    // database "--listen".
    if (i + 1 >= argc) {
      std::cerr << "quillmere-scores: " << arg << " needs a value\n";
      return false;
    }
    std::string value = argv[++i];
    int64_t n = 0;
    bool ok = true;
    if (number) {
      // The setter runs only for a value in range, so a refused number leaves its option as it
      // was.
      ok = ParseCount(value, number->low, n) && n <= number->high;
      if (ok) number->set(n);
    } else if (arg == "--listen") {
      ok = scores::ParseListen(value, options.host, options.port);
    } else if (arg == "--db") {
      db = value;
      ok = !value.empty();
    } else if (arg == "--chart-js") {
      options.chartJs = value;
    } else if (arg == "--files") {
      options.filesDir = value;
    } else if (arg == "--trusted-proxy") {
      // The temporary object only tests the text; the options keep the string itself. Each use of
      // this option adds to the list, where the others replace an earlier value.
      ok = scores::ClientAddress().AddTrustedProxy(value);
      options.trustedProxies.push_back(value);
    }
    if (!ok) {
      std::cerr << "quillmere-scores: bad value for " << arg << ": " << value << "\n";
      return false;
    }
  }
  return true;
}

// Each connection is a file descriptor: take as many as the hard limit lets, and keep the
// connection limit under it with room for the database's and the log's.
void FitConnectionsToDescriptors(scores::ServerOptions& options) {
  rlimit limit{};
  // With the limit unknown, the connection limit stays as it was asked for.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // Read again because setrlimit may have failed; the sums below need the limit really in force.
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  // Two descriptors for each database thread and 64 more: 16 threads give 96.
  const rlim_t spare = static_cast<rlim_t>(options.threads) * 2 + 64;
  if (limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(options.maxConnections) + spare) {
    // With a limit of 1024 and 96 spare, 928 connections fit. rlim_t is unsigned, so a limit at or
    // under the spare would wrap in the subtraction; one connection is allowed then.
    int fit = limit.rlim_cur > spare ? static_cast<int>(limit.rlim_cur - spare) : 1;
    std::cerr << "quillmere-scores: " << limit.rlim_cur << " file descriptors: at most " << fit
              << " connections at once" << std::endl;
    options.maxConnections = fit;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument selects the admin command. The shifted argv makes "admin" its argument
  // 0, and it runs before any signal setup, with the signals' usual effect.
  if (argc > 1 && std::string(argv[1]) == "admin")
    return scores::RunAdmin(argc - 1, argv + 1, std::cout, std::cerr);
  scores::ServerOptions options;
  std::string db = "scores.sqlite";
  bool help = false;
  if (!ParseArguments(argc, argv, options, db, help)) {
    // The usage goes to standard error after a mistake, and to standard output when it was asked
    // for.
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
  // This comes before the threads below are started because a new thread inherits the mask. A stop
  // signal that arrives during the start stays pending until the waiter's sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With these two ignored, a write fails with EPIPE or EFBIG instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  try {
    // Done before the server is built, so that it is given the lowered limit.
    FitConnectionsToDescriptors(options);
    // The port first: a second server on it is refused before it touches the database.
    scores::ListeningSocket listening = scores::Listen(options.host, options.port);
    // Declared before the server, so it is destroyed after it.
    scores::ScoreStore store(
        scores::OpenDatabase(db, std::chrono::milliseconds(options.databaseMillis)));
    // The schema is brought up to date before the server exists, so no request meets an old one.
    store.Migrate(static_cast<int64_t>(std::time(nullptr)));
    scores::ScoreServer server(store, options);
    // The port to print comes from here and not from the options, where it may be 0 for a free
    // one.
    int port = server.Adopt(std::move(listening));
    // An IPv6 address needs brackets before the port in a URL: "::1" becomes "[::1]".
    std::string host =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cerr << "quillmere-scores: listening on http://" << host << ":" << port << "/ with "
              << store.Where().Describe() << std::endl;

    // Settles who ends the run: the first to set it, the waiter or main, sees false and acts, and
    // the other sees true and does not.
    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
      int signal = 0;
      // sigwait takes the signal in an ordinary thread, so printing and calling Stop here are free
      // of the limits on signal handlers.
      sigwait(&stopSignals, &signal);
      if (signalled.exchange(true)) return;  // woken by main below
      std::cerr << "quillmere-scores: " << (signal == SIGTERM ? "SIGTERM" : "SIGINT")
                << ": finishing the requests in flight" << std::endl;
      server.Stop();
    });
    server.Serve();
    // When Serve returned without a signal, the waiter is still in sigwait: this SIGTERM, sent to
    // that thread alone, wakes it so that join can finish.
    if (!signalled.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter uses `server`, `signalled` and `stopSignals` by reference, so it must end before
    // they go.
    waiter.join();
    std::cerr << "quillmere-scores: stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "quillmere-scores: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
