// Routes and limits of the score server on cpp-httplib's thread pool.
#include "scores/Server.h"

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "scores/Assets.h"
#include "scores/BoardCache.h"
#include "scores/Pages.h"
#include "scores/Token.h"

namespace scores {

namespace {

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// One line on standard error in one write, so lines of parallel requests never mix.
void LogLine(const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  std::string line = stamp + text + "\n";
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded: '+' is a blank, %XX a byte. False on a broken escape.
bool DecodeFormValue(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return true;
}

bool ParseForm(std::string_view body, Params& params) {
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key, value;
    if (!DecodeFormValue(pair.substr(0, eq), key) ||
        !DecodeFormValue(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                         value))
      return false;
    params.emplace(std::move(key), std::move(value));
  }
  return true;
}

// The one value of `key`: empty when it is absent, false when it comes more than once.
bool SingleValue(const Params& params, const std::string& key, std::string& value) {
  auto range = params.equal_range(key);
  if (range.first == range.second) {
    value.clear();
    return true;
  }
  if (std::next(range.first) != range.second) return false;
  value = range.first->second;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

struct ScoreServer::Impl {
  Impl(ScoreStore& s, ServerOptions o) : store(s), options(std::move(o)) {}

  ScoreStore& store;
  ServerOptions options;
  httplib::Server http;
  std::atomic<bool> served{false};
  std::string chartJs;

  void SendError(const httplib::Request& req, httplib::Response& res, int status,
                 std::string_view title, std::string_view message) {
    res.status = status;
    if (req.path.rfind("/api/", 0) == 0)
      res.set_content("{\"error\":\"" + EscapeJson(message) + "\"}\n", "application/json");
    else
      res.set_content(ErrorPage(status, title, message), "text/html; charset=utf-8");
  }

  // A database outage answers 503 and leaves the server running.
  template <class F>
  void Guarded(const httplib::Request& req, httplib::Response& res, F work) {
    try {
      work();
    } catch (const StoreUnavailable& e) {
      LogLine(std::string("database unavailable: ") + e.what());
      SendError(req, res, 503, "Service unavailable",
                "The score database cannot be reached just now. Please try again in a moment.");
      res.set_header("Retry-After", "5");
    }
  }

  // ?entry=N of the boards: the submission to show the standing of.
  bool EntryParam(const httplib::Request& req, httplib::Response& res,
                  std::optional<int64_t>& entry) {
    std::string text;
    if (!SingleValue(req.params, "entry", text)) {
      SendError(req, res, 400, "Bad request", "entry is given more than once.");
      return false;
    }
    if (text.empty()) return true;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) {
      SendError(req, res, 400, "Bad request", "entry must be a positive whole number.");
      return false;
    }
    entry = value;
    return true;
  }

  void ScoreLink(const httplib::Request& req, httplib::Response& res) {
    auto parsed = ParseScoreLink(req.params);
    if (auto* error = std::get_if<FieldError>(&parsed)) {
      SendError(req, res, 400, "Bad request", error->field + " " + error->reason + ".");
      return;
    }
    const LinkTimes& link = std::get<LinkTimes>(parsed);
    Guarded(req, res, [&] {
      std::string token;
      if (!EntriesOf(link.times).empty())
        token = MintToken(store.Secret(), {link.times, Now() + kTokenLifetimeSeconds, NewNonce()});
      // A link with a refused time is answered as an error, its other rounds still postable.
      if (!link.refused.empty()) res.status = 400;
      res.set_header("Cache-Control", "no-store");
      res.set_content(SubmitPage(link, token), "text/html; charset=utf-8");
    });
  }

  void PostScores(const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader) {
    // The connection is not read to its end after a refusal: it closes.
    auto refuse = [&](int status, std::string_view title, std::string_view message) {
      if (req.get_header_value("Connection") != "close") res.set_header("Connection", "close");
      SendError(req, res, status, title, message);
    };
    const std::string length = req.get_header_value("Content-Length");
    size_t declared = 0;
    std::from_chars(length.data(), length.data() + length.size(), declared);
    if (length.size() > 18 || declared > options.maxBody) {
      refuse(413, "Too large", "The form is larger than a name and a token can be.");
      return;
    }
    // The whole body within the deadline, however slowly it trickles in.
    std::string body;
    bool tooSlow = false;
    bool tooLarge = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.bodySeconds);
    bool complete = reader([&](const char* data, size_t length) {
      if (std::chrono::steady_clock::now() > deadline) return !(tooSlow = true);
      if (body.size() + length > options.maxBody) return !(tooLarge = true);
      body.append(data, length);
      return true;
    });
    if (!complete || tooSlow || tooLarge) {
      if (tooLarge)
        refuse(413, "Too large", "The form is larger than a name and a token can be.");
      else
        refuse(408, "Request timeout", "The form did not arrive in time.");
      return;
    }
    if (!StartsWithNoCase(req.get_header_value("Content-Type"),
                          "application/x-www-form-urlencoded")) {
      SendError(req, res, 415, "Unsupported form",
                "Post the form as application/x-www-form-urlencoded.");
      return;
    }
    Params form;
    std::string rawName, token;
    if (!ParseForm(body, form)) {
      SendError(req, res, 400, "Bad request", "The form is not properly encoded.");
      return;
    }
    if (!SingleValue(form, "name", rawName) || !SingleValue(form, "token", token)) {
      SendError(req, res, 400, "Bad request", "name and token must be given once each.");
      return;
    }
    if (token.empty()) {
      SendError(req, res, 400, "Bad request",
                "token is missing: open the link from the game again.");
      return;
    }
    auto name = CheckName(rawName);
    if (auto* error = std::get_if<FieldError>(&name)) {
      SendError(req, res, 400, "Bad request", error->field + " " + error->reason + ".");
      return;
    }
    Guarded(req, res, [&] {
      PostOutcome outcome = store.Post(std::get<std::string>(name), token, req.remote_addr, Now(),
                                       options.postsPerMinute);
      switch (outcome.result) {
        case PostResult::Stored:
          res.status = 303;
          res.set_header("Location", "/?entry=" + std::to_string(outcome.id));
          res.set_content(ErrorPage(303, "Posted", "Your times are posted."),
                          "text/html; charset=utf-8");
          break;
        case PostResult::Forged:
          SendError(req, res, 403, "Forbidden", "token is not one this server signed.");
          break;
        case PostResult::Expired:
          SendError(req, res, 403, "Forbidden",
                    "token has expired: open the link from the game again.");
          break;
        case PostResult::TokenUsed:
          SendError(req, res, 409, "Already posted",
                    "token was used already: these times are posted.");
          break;
        case PostResult::NothingToPost:
          SendError(req, res, 400, "Bad request", "token carries no finished round to post.");
          break;
        case PostResult::Banned:
          SendError(req, res, 403, "Not allowed",
                    "This name or address may not post to the boards.");
          break;
        case PostResult::TooMany:
          res.set_header("Retry-After", std::to_string(outcome.retryAfter));
          SendError(req, res, 429, "Too many posts",
                    "Too many posts from your address: wait a minute.");
          break;
      }
    });
  }

  BoardCache rendered{store};

  void Boards(const httplib::Request& req, httplib::Response& res, bool json) {
    std::optional<int64_t> entry;
    if (!EntryParam(req, res, entry)) return;
    const char* type = json ? "application/json" : "text/html; charset=utf-8";
    Guarded(req, res, [&] {
      if (!entry) {
        res.set_content(*rendered.Current(json, Now()), type);
        return;
      }
      std::vector<BoardView> boards = store.Boards(entry, Now());
      res.set_content(json ? BoardsJson(boards) : BoardsPage(boards, entry), type);
    });
  }

  void Route() {
    http.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", kReferrerPolicy}});
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      Boards(req, res, false);
    });
    http.Get("/api/boards", [this](const httplib::Request& req, httplib::Response& res) {
      Boards(req, res, true);
    });
    http.Get(R"(/qms/qmscores\.asp)",
             [this](const httplib::Request& req, httplib::Response& res) { ScoreLink(req, res); });
    http.Post(R"(/qms/qmscores\.asp)",
              [this](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) { PostScores(req, res, reader); });
    auto asset = [](std::string_view content, const char* type) {
      return [content, type](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(content.data(), content.size(), type);
      };
    };
    http.Get("/static/board.js", asset(BoardScript(), "text/javascript; charset=utf-8"));
    http.Get("/static/board.css", asset(BoardStyle(), "text/css; charset=utf-8"));
    http.Get("/favicon.ico", asset(Favicon(), kFaviconType));
    if (!chartJs.empty())
      http.Get("/static/chart.min.js", asset(chartJs, "text/javascript; charset=utf-8"));
    if (!options.filesDir.empty() && !http.set_mount_point("/files", options.filesDir))
      throw std::runtime_error("cannot serve the folder " + options.filesDir);

    http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      switch (res.status) {
        case 404:
          SendError(req, res, 404, "Not found", "There is no such page here.");
          break;
        case 413:
          SendError(req, res, 413, "Too large", "The request is larger than this server takes.");
          break;
        case 414:
          SendError(req, res, 414, "Address too long",
                    "The address is longer than this server takes.");
          break;
        default:
          SendError(req, res, res.status, "Error", "The request could not be answered.");
          break;
      }
    });
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
          std::string what = "unknown error";
          try {
            std::rethrow_exception(ep);
          } catch (const std::exception& e) {
            what = e.what();
          } catch (...) {
          }
          LogLine("internal error on " + req.method + " " + req.path + ": " + what);
          SendError(req, res, 500, "Internal error", "The server could not answer this request.");
        });
    // The path only: query strings and bodies carry nothing the log needs.
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      LogLine(req.remote_addr + " \"" + req.method + " " + req.path + "\" " +
              std::to_string(res.status) + " " + std::to_string(res.body.size()));
    });
  }
};

ScoreServer::ScoreServer(ScoreStore& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {
  Impl& s = *impl_;
  if (!s.options.chartJs.empty()) {
    s.chartJs = ReadFile(s.options.chartJs);
    if (s.chartJs.empty())
      LogLine("cannot read " + s.options.chartJs + ": the boards show without their charts");
  }
  int threads = std::max(1, s.options.threads);
  s.http.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  // A response goes out as its head and its body: without this, Nagle's algorithm holds the body
  // back for the client's delayed acknowledgement, 40 ms a request on a kept-alive connection.
  s.http.set_tcp_nodelay(true);
  s.http.set_keep_alive_max_count(1000);
  s.http.set_keep_alive_timeout(5);
  s.http.set_read_timeout(5);
  s.http.set_write_timeout(5);
  s.http.set_payload_max_length(s.options.maxBody);
  s.Route();
}

ScoreServer::~ScoreServer() = default;

int ScoreServer::Bind() {
  Impl& s = *impl_;
  int port = s.options.port;
  if (port == 0) {
    port = s.http.bind_to_any_port(s.options.host);
    if (port <= 0) port = -1;
  } else if (!s.http.bind_to_port(s.options.host, port)) {
    port = -1;
  }
  if (port < 0)
    throw std::runtime_error("cannot listen on " + s.options.host + ":" +
                             std::to_string(s.options.port));
  return port;
}

void ScoreServer::Serve() {
  impl_->http.listen_after_bind();
  impl_->served = true;
}

void ScoreServer::Stop() {
  // httplib drops a stop that comes before its accept loop has begun (a signal right after the
  // start): wait for the loop, unless serving has already ended.
  while (!impl_->http.is_running() && !impl_->served)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->http.stop();
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string h = text.substr(0, colon);
  if (h.front() == '[') {
    if (h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    return false;
  }
  std::string p = text.substr(colon + 1);
  int value = 0;
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
  if (p.empty() || ec != std::errc() || end != p.data() + p.size() || value < 0 || value > 65535)
    return false;
  host = h;
  port = value;
  return true;
}

}  // namespace scores
