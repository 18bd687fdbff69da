// Routes and limits of the score server on Boost.Beast: connections are served by a few event
// threads, each bounded in time and memory, and database work runs on a pool of its own.
#include "scores/Server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>

#include "scores/Assets.h"
#include "scores/BoardCache.h"
#include "scores/ClientAddress.h"
#include "scores/Log.h"
#include "scores/Metrics.h"
#include "scores/Pages.h"
#include "scores/StaticFiles.h"
#include "scores/Token.h"

namespace scores {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Clock = std::chrono::steady_clock;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// The -1 for anything but a hex digit is what lets Decode tell a broken escape from a byte of
// value 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX is a byte; in a form or a query '+' is a blank as well. False on a broken escape.
bool Decode(std::string_view text, std::string& out, bool plusIsBlank) {
  // On a false return `out` holds what was decoded up to the broken escape, so a caller that still
  // wants the text has to replace it, as MakeCall does.
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plusIsBlank) {
      out += ' ';
    } else if (text[i] == '%') {
      // Both digits must lie inside the text: in "a%4" the escape starts at 1 and 1 + 2 reaches
      // the size 3, so it is refused, while "%41" has 0 + 2 below 3 and gives the byte 0x41, "A".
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

// Splits first and decodes after, so that an escaped %26 or %3D ends up inside a key or value
// instead of cutting it. "a=1&&b" gives a = "1" and b = "": empty pairs are skipped and a key
// without '=' has an empty value. A repeated key is kept as often as it comes, which SingleValue
// and ParseScoreLink rely on to refuse it. After a false return `params` may hold the pairs before
// the bad one.
bool ParseForm(std::string_view body, Params& params) {
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key, value;
    if (!Decode(pair.substr(0, eq), key, true) ||
        !Decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value,
                true))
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
  // `value` is left as it was here; callers must look at the result before they use it.
  if (std::next(range.first) != range.second) return false;
  value = range.first->second;
  return true;
}

// Only `text` is folded, so `prefix` has to be written in lower case or it will not match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Looks at bytes, and lets those from 0x80 up pass, so UTF-8 text is not taken for control
// characters.
bool HasControl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// An unreadable file and an empty one both come back as an empty string; the constructor treats
// either as a missing chart script.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* TypeOf(std::string_view path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"}};
  // The comparison is with the end of the path and minds the case, so "A.PNG" gets the general
  // type at the bottom.
  for (auto [suffix, type] : kTypes)
    if (path.size() >= std::strlen(suffix) &&
        path.substr(path.size() - std::strlen(suffix)) == suffix)
      return type;
  return "application/octet-stream";
}

// A request as the routes see it.
struct Call {
  Request req;
  std::string path;  // decoded
  Params query;
  std::string client;    // the address, for the log
  std::string limitKey;  // what its limits count under
  bool parsed = true;    // false when the request's header never came whole
};

}  // namespace

// Everything the server shares between its threads. Each connection is a Session whose handlers
// run one at a time on a strand of `ioc`; Quick answers there, Slow runs on `database`, and its
// result is posted back to the strand before the session is touched. The members are initialized
// in the order they are declared, so `options` has to stay ahead of `ioc` and `database`, which
// are sized from it.
struct ScoreServer::Impl {
  class Session;

  Impl(ScoreStore& s, ServerOptions o)
      : store(s),
        options(std::move(o)),
        ioc(std::max(1, ioThreads())),
        acceptor(asio::make_strand(ioc)),
        retryAccept(acceptor.get_executor()),
        database(static_cast<size_t>(std::max(1, options.threads))) {}

  int ioThreads() const {
    if (options.ioThreads > 0) return options.ioThreads;
    // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 1, and a machine
    // with 16 cores gets 4.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  }

  ScoreStore& store;
  ServerOptions options;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  asio::steady_timer retryAccept;
  asio::thread_pool database;
  Metrics metrics;
  StaticFiles files;
  ClientAddress proxies;
  std::string filesRoot;  // the real path of --files, with a '/' at its end
  // Atomic because StopNow sets it on one event thread while sessions read it on others.
  std::atomic<bool> stopping{false};

  // Open connections, in all and by client key.
  std::mutex countsMutex;
  // This and the two maps below are read and changed under countsMutex. Accept adds a connection
  // to them and the session's destructor takes it out, so a count lasts exactly as long as its
  // Session object.
  int open = 0;
  std::unordered_map<std::string, int> openBy;
  // Weak pointers, so that this map does not keep a finished connection alive; the raw pointer is
  // just the key by which the destructor finds its own entry.
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

  void Accept();
  void StopNow();

  Response Reply(const Call& c, http::status status, std::string body, std::string_view type) {
    Response res{status, c.req.version()};
    res.set(http::field::content_type, type);
    res.body() = std::move(body);
    return res;
  }

  // The form of the answer follows the path in `c`: under /api/ a program gets JSON, elsewhere a
  // person gets a page. The path must therefore be set before this is called, even for a request
  // that was refused early.
  Response Error(const Call& c, int status, std::string_view title, std::string_view message) {
    auto code = static_cast<http::status>(status);
    if (c.path.rfind("/api/", 0) == 0)
      return Reply(c, code, "{\"error\":\"" + EscapeJson(message) + "\"}\n", "application/json");
    return Reply(c, code, ErrorPage(status, title, message), "text/html; charset=utf-8");
  }

  // Counts a database error as a side effect, so call it once per failed request. Both a thrown
  // StoreUnavailable and a passed database deadline end here.
  Response Unavailable(const Call& c) {
    metrics.DatabaseError();
    Response res = Error(c, 503, "Service unavailable",
                         "The score database cannot be reached just now. Please try again in a "
                         "moment.");
    res.set(http::field::retry_after, "5");
    return res;
  }

  // A database outage answers 503 and leaves the server running.
  template <class F>
  Response Guarded(const Call& c, F work) {
    try {
      // Only StoreUnavailable is turned into a 503; another exception goes on to the catch in Slow
      // and becomes a 500.
      return work();
    } catch (const StoreUnavailable& e) {
      LogLine(std::string("database unavailable: ") + LogField(e.what()));
      return Unavailable(c);
    }
  }

  // ?entry=N of the boards: the submission to show the standing of.
  std::optional<Response> EntryParam(const Call& c, std::optional<int64_t>& entry) {
    std::string text;
    if (!SingleValue(c.query, "entry", text))
      return Error(c, 400, "Bad request", "entry is given more than once.");
    // No entry and "?entry=" are the same: nullopt with `entry` left unset, which shows the plain
    // boards. A returned response means the parameter was refused.
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught
    // by the comparison with the end. A number too large for 64 bits sets `ec`, and "+5" fails at
    // its first character.
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
      return Error(c, 400, "Bad request", "entry must be a positive whole number.");
    entry = value;
    return std::nullopt;
  }

  Response ScoreLink(const Call& c) {
    auto parsed = ParseScoreLink(c.query);
    if (auto* error = std::get_if<FieldError>(&parsed))
      return Error(c, 400, "Bad request", error->field + " " + error->reason + ".");
    const LinkTimes& link = std::get<LinkTimes>(parsed);
    return Guarded(c, [&] {
      // The token stays empty when no board would take the times, for example after a penalty
      // clock alone, and then the database is not asked for its secret either. A refused time
      // reads 0 in link.times, so what is signed holds just the times that can be posted.
      std::string token;
      if (!EntriesOf(link.times).empty())
        token = MintToken(store.Secret(), {link.times, Now() + kTokenLifetimeSeconds, NewNonce()});
      // A link with a refused time is answered as an error, its other rounds still postable.
      Response res = Reply(c, link.refused.empty() ? http::status::ok : http::status::bad_request,
                           SubmitPage(link, token), "text/html; charset=utf-8");
      // The token in this page has a nonce and an expiry of its own and works once; a stored copy
      // of the page would offer a used or expired one.
      res.set(http::field::cache_control, "no-store");
      return res;
    });
  }

  // What a post's body says, checked before the database is asked; a response when it is refused.
  std::optional<Response> CheckPost(const Call& c, std::string& name, std::string& token) {
    auto invalid = [&](int status, std::string_view title, std::string_view message) {
      metrics.Post(PostCount::Invalid);
      return Error(c, status, title, message);
    };
    // A prefix is enough, because browsers and other clients may add a parameter such as ";
    // charset=utf-8".
    if (!StartsWithNoCase(c.req[http::field::content_type], "application/x-www-form-urlencoded"))
      return invalid(415, "Unsupported form",
                     "Post the form as application/x-www-form-urlencoded.");
    Params form;
    std::string rawName;
    if (!ParseForm(c.req.body(), form))
      return invalid(400, "Bad request", "The form is not properly encoded.");
    if (!SingleValue(form, "name", rawName) || !SingleValue(form, "token", token))
      return invalid(400, "Bad request", "name and token must be given once each.");
    if (token.empty())
      return invalid(400, "Bad request", "token is missing: open the link from the game again.");
    auto checked = CheckName(rawName);
    if (auto* error = std::get_if<FieldError>(&checked))
      return invalid(400, "Bad request", error->field + " " + error->reason + ".");
    // This is the name as CheckName returns it, without the blanks around it, and not the text
    // that came in the form.
    name = std::get<std::string>(checked);
    return std::nullopt;
  }

  Response PostScores(const Call& c, const std::string& name, const std::string& token) {
    try {
      // Two forms of the client go along: c.client is kept with the submission and compared with
      // the bans, while c.limitKey is what the posts of a minute are counted under, so that a
      // client with a whole IPv6 network shares one count.
      PostOutcome outcome =
          store.Post(name, token, c.client, Now(), options.postsPerMinute, c.limitKey);
      switch (outcome.result) {
        case PostResult::Stored: {
          metrics.Post(PostCount::Stored);
          // A 303 makes the browser fetch the boards with a GET, so reloading the page it lands on
          // does not send the form again. The id in the address lets the boards show where this
          // submission stands.
          Response res =
              Reply(c, http::status::see_other, ErrorPage(303, "Posted", "Your times are posted."),
                    "text/html; charset=utf-8");
          res.set(http::field::location, "/?entry=" + std::to_string(outcome.id));
          return res;
        }
        case PostResult::Forged:
          metrics.Post(PostCount::Forged);
          return Error(c, 403, "Forbidden", "token is not one this server signed.");
        case PostResult::Expired:
          metrics.Post(PostCount::Expired);
          return Error(c, 403, "Forbidden",
                       "token has expired: open the link from the game again.");
        case PostResult::TokenUsed:
          metrics.Post(PostCount::TokenUsed);
          return Error(c, 409, "Already posted", "token was used already: these times are posted.");
        case PostResult::NothingToPost:
          metrics.Post(PostCount::NothingToPost);
          return Error(c, 400, "Bad request", "token carries no finished round to post.");
        case PostResult::Banned:
          metrics.Post(PostCount::Banned);
          return Error(c, 403, "Not allowed", "This name or address may not post to the boards.");
        case PostResult::TooMany: {
          metrics.Post(PostCount::TooMany);
          Response res =
              Error(c, 429, "Too many posts", "Too many posts from your address: wait a minute.");
          res.set(http::field::retry_after, std::to_string(outcome.retryAfter));
          return res;
        }
      }
    } catch (const StoreUnavailable& e) {
      // Guarded is not used here because an outage during a post is counted twice over: as a post
      // that was Unavailable and, through Unavailable(), as a database error.
      metrics.Post(PostCount::Unavailable);
      LogLine(std::string("database unavailable: ") + LogField(e.what()));
      return Unavailable(c);
    }
    // Each case above returns, so this is reached only if the result is none of the listed values.
    // A new PostResult without a case of its own would end up here as a 500.
    return Error(c, 500, "Internal error", "The server could not answer this request.");
  }

  // The cache gets its own way to run work on the database pool. That work may still be queued
  // when the server goes away, which is why the destructor of ScoreServer joins the pool before
  // the members are destroyed.
  BoardCache rendered{
      store, [this](std::function<void()> work) { asio::post(database, std::move(work)); }};

  Response Boards(const Call& c, bool json) {
    std::optional<int64_t> entry;
    if (auto refused = EntryParam(c, entry)) return *refused;
    const char* type = json ? "application/json" : "text/html; charset=utf-8";
    return Guarded(c, [&] {
      // Boards without an entry are the same for every visitor and come from the cache. With an
      // entry the page depends on that one submission, so it is read from the store for this
      // request.
      if (!entry) return Reply(c, http::status::ok, *rendered.Current(json, Now()), type);
      std::vector<BoardView> boards = store.Boards(entry, Now());
      return Reply(c, http::status::ok, json ? BoardsJson(boards) : BoardsPage(boards, entry),
                   type);
    });
  }

  Response Health(const Call& c) {
    return Guarded(c, [&] {
      // The number is thrown away; the query itself is the test. If the store throws
      // StoreUnavailable, Guarded turns it into a 503.
      store.LatestSubmission();
      return Reply(c, http::status::ok, "ok\n", "text/plain; charset=utf-8");
    });
  }

  Response Static(const Call& c, const StaticFiles::File& file) {
    StaticFiles::Choice choice = StaticFiles::Pick(file, c.req[http::field::accept_encoding]);
    // The tag compared is that of the chosen encoding, so the choice has to be made before the
    // comparison.
    bool unchanged = StaticFiles::Matches(c.req[http::field::if_none_match], choice.etag);
    Response res{unchanged ? http::status::not_modified : http::status::ok, c.req.version()};
    res.set(http::field::etag, choice.etag);
    // The same address can give a compressed or a plain body, and without Vary a shared cache
    // could hand one client the form picked for another.
    res.set(http::field::vary, "Accept-Encoding");
    // 31536000 seconds are 365 days, for files marked as immutable; the others are asked for again
    // after an hour.
    res.set(http::field::cache_control,
            file.immutable ? "public, max-age=31536000, immutable" : "public, max-age=3600");
    // A 304 carries no body, so it leaves before the type, the encoding and the content are set.
    if (unchanged) return res;
    res.set(http::field::content_type, file.type);
    if (!choice.encoding.empty()) res.set(http::field::content_encoding, choice.encoding);
    res.body().assign(choice.body.data(), choice.body.size());
    return res;
  }

  // A regular file inside --files, read as it is now; no way out of the folder.
  Response FolderFile(const Call& c) {
    // Quick has checked that the path starts with "/files/", so the cut is within the string. The
    // path is decoded already: a "%2e%2e" is ".." by now and is judged by what realpath makes of
    // it.
    std::string relative = c.path.substr(std::strlen("/files/"));
    if (HasControl(relative) || relative.empty())
      return Error(c, 404, "Not found", "There is no such page here.");
    char resolved[PATH_MAX];
    std::string wanted = filesRoot + relative;
    struct stat st {};
    // realpath resolves every ".." and symbolic link, and the result has to begin with filesRoot.
    // The '/' at the end of filesRoot matters: with "/srv/pub/" the file "/srv/public/a" does not
    // match, as it would with "/srv/pub". Folders and devices fail the regular file test and get
    // the same 404 as a missing file.
    if (!realpath(wanted.c_str(), resolved) ||
        std::string_view(resolved).rfind(filesRoot, 0) != 0 || stat(resolved, &st) != 0 ||
        !S_ISREG(st.st_mode))
      return Error(c, 404, "Not found", "There is no such page here.");
    // O_NOFOLLOW makes the open fail if the last part of the resolved path has become a symbolic
    // link since realpath looked at it.
    int fd = ::open(resolved, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Error(c, 404, "Not found", "There is no such page here.");
    std::string body;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      body.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    // The type is taken from the resolved name, so a link gets the type of the file it points to.
    return Reply(c, http::status::ok, std::move(body), TypeOf(resolved));
  }

  // The routes that need no database, answered on the connection's thread; nullopt for the rest.
  std::optional<Response> Quick(const Call& c) {
    const bool get = c.req.method() == http::verb::get || c.req.method() == http::verb::head;
    const bool post = c.req.method() == http::verb::post;
    auto allow = [&](const char* methods) {
      Response res = Error(c, 405, "Method not allowed", "This page does not take that method.");
      res.set(http::field::allow, methods);
      return res;
    };
    // A nullopt passes the request to Slow. The paths that can return it must be the ones Slow
    // knows, because Slow has no 404: whatever it does not recognize is treated as a score link.
    if (c.path == "/" || c.path == "/api/boards" || c.path == "/healthz")
      return get ? std::nullopt : std::optional(allow("GET, HEAD"));
    if (c.path == "/qms/qmscores.asp") {
      if (post) {
        // The name and token are dropped again here; Slow reads them from the form once more.
        std::string name, token;
        if (auto refused = CheckPost(c, name, token)) return refused;
        return std::nullopt;
      }
      if (!get) return allow("GET, HEAD, POST");
      // A link that is refused as a whole is answered here at once. One with single refused times
      // passes on, since its page may need a token for the other rounds.
      auto parsed = ParseScoreLink(c.query);
      if (auto* error = std::get_if<FieldError>(&parsed))
        return Error(c, 400, "Bad request", error->field + " " + error->reason + ".");
      return std::nullopt;
    }
    if (c.path == "/metrics") {
      if (!get) return allow("GET, HEAD");
      Response res = Reply(c, http::status::ok, metrics.Text(), "text/plain; version=0.0.4");
      res.set(http::field::cache_control, "no-store");
      return res;
    }
    // Files registered at the start come before the folder, so the folder cannot replace one of
    // them.
    if (const StaticFiles::File* file = files.Find(c.path))
      return get ? Static(c, *file) : allow("GET, HEAD");
    if (!filesRoot.empty() && c.path.rfind("/files/", 0) == 0)
      return get ? FolderFile(c) : allow("GET, HEAD");
    return Error(c, 404, "Not found", "There is no such page here.");
  }

  // The routes that ask the database: run on its pool.
  Response Slow(const Call& c) {
    try {
      if (c.path == "/") return Boards(c, false);
      if (c.path == "/api/boards") return Boards(c, true);
      if (c.path == "/healthz") return Health(c);
      // Quick lets nothing but "/qms/qmscores.asp" through to this point, so a POST is a
      // submission and a GET or HEAD is the game's link.
      if (c.req.method() == http::verb::post) {
        std::string name, token;
        if (auto refused = CheckPost(c, name, token)) return *refused;
        return PostScores(c, name, token);
      }
      return ScoreLink(c);
    } catch (const std::exception& e) {
      LogLine("internal error on " + LogField(c.path) + ": " + LogField(e.what()));
      return Error(c, 500, "Internal error", "The server could not answer this request.");
    }
  }
};

// One client connection: it reads one request at a time (pipelined ones wait in its bounded
// buffer), every phase under a deadline, and is closed when one passes.
class ScoreServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  // The buffer holds a largest header and body with 4096 bytes to spare, and this bound also
  // limits how much pipelined data can wait. The spare part is what Drain's prepare(4096) needs
  // even if both limits are set very small.
  Session(Impl& server, tcp::socket socket, asio::ip::address peer, std::string key)
      : s_(server),
        socket_(std::move(socket)),
        watchdog_(socket_.get_executor()),
        buffer_(server.options.maxHeader + server.options.maxBody + 4096),
        peer_(peer),
        key_(std::move(key)) {
    s_.metrics.Opened();
  }
  // Runs when the last handler holding the session is gone. It takes countsMutex, so the last
  // reference must not be dropped by a thread that holds that mutex already. A key whose count
  // falls to 0 is erased, which keeps openBy from growing with each address ever seen.
  ~Session() {
    s_.metrics.Closed();
    std::lock_guard lock(s_.countsMutex);
    --s_.open;
    if (!key_.empty() && --s_.openBy[key_] <= 0) s_.openBy.erase(key_);
    s_.sessions.erase(this);
  }

  // Accept calls this from its own handler; the dispatch moves the first step to the session's
  // strand, where its state is used from then on.
  void Start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->Next(); });
  }

  // At the stop: a connection between requests, or still sending a header, goes at once.
  void StopIfIdle() {
    // The state is looked at on the strand, where it is changed. A session in Body, Working or
    // Writing is left alone: it finishes its answer, and Send then ends the connection because
    // `stopping` is set.
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      if (self->state_ == State::Idle || self->state_ == State::Header ||
          self->state_ == State::Lingering)
        self->Close();
    });
  }

 private:
  enum class State { Idle, Header, Body, Working, Writing, Lingering, Closed };

  // The deadline of the phase now beginning; when it passes, `expired` runs (by default the
  // socket's operations are cancelled, and the phase's handler sees that the deadline passed).
  void Arm(std::chrono::milliseconds after, std::function<void()> expired = {}) {
    // Canceling the timer cannot recall a handler that is already queued, so each wait remembers
    // its generation. If a wait of generation 5 has run out just as the read completes, Disarm
    // makes it 6 and the late handler returns without touching the next phase. The handler holds
    // the session through `self`, so an `expired` function may use a plain `this`.
    unsigned generation = ++generation_;
    expired_ = false;
    watchdog_.expires_after(after);
    watchdog_.async_wait([self = shared_from_this(), generation,
                          expired = std::move(expired)](beast::error_code ec) {
      if (ec || generation != self->generation_) return;
      self->expired_ = true;
      if (expired)
        expired();
      else
        self->Cancel();
    });
  }
  // Leaves expired_ as it is: the read handlers call this first and look at expired_ afterwards.
  // Arm is what clears it.
  void Disarm() {
    ++generation_;
    watchdog_.cancel();
  }
  void Cancel() {
    beast::error_code ignored;
    socket_.cancel(ignored);
  }
  // The state is set before the socket is closed, because operations canceled by the close still
  // call their handlers, and OnHeader and OnBody return at once when they see Closed. A second
  // call does no harm: errors of an already closed socket are ignored.
  void Close() {
    Disarm();
    state_ = State::Closed;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  static std::chrono::milliseconds Seconds(int n) { return std::chrono::milliseconds(1000LL * n); }

  void Next() {
    if (s_.stopping) return Close();
    state_ = State::Idle;
    if (buffer_.size() > 0) return ReadHeader();  // a pipelined request is waiting
    Arm(Seconds(s_.options.idleSeconds));
    // Waiting for the first bytes is a phase of its own, so an idle connection may stay for
    // idleSeconds while a header that has begun gets headerSeconds. A timeout here comes as an
    // error and closes the connection without an answer, since no request was made.
    socket_.async_read_some(buffer_.prepare(2048),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              self->Disarm();
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    state_ = State::Header;
    // A parser serves one message, so each request gets a new one. What arrived beyond it stays in
    // buffer_ for the next.
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(s_.options.maxHeader));
    parser_->body_limit(s_.options.maxBody);
    // The whole header within its deadline, counted from its first byte (already here).
    Arm(Seconds(s_.options.headerSeconds));
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) {
                              self->Disarm();
                              self->OnHeader(ec);
                            });
  }

  void OnHeader(beast::error_code ec) {
    if (state_ == State::Closed) return;
    // This test has to come before those of `ec`: a passed deadline cancels the read, which
    // reports operation_aborted, and the branch for that below would close the connection without
    // the 408.
    if (expired_) return Refuse(408, "Request timeout", "The request did not arrive in time.");
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      // A request line that never ended within the limit is a too long address.
      std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      // A line end among the bytes seen means that the request line was complete and the headers
      // after it are too long, which is a 431. Without one, the address itself filled the limit.
      if (parser_->get().target().empty() && seen.find("\r\n") == std::string_view::npos)
        return Refuse(414, "Address too long", "The address is longer than this server takes.");
      return Refuse(431, "Header too large",
                    "The request's header is larger than this server "
                    "takes.");
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
      return Close();
    // A declared length past the limit is found with the header.
    if (ec == http::error::body_limit)
      return Refuse(413, "Too large", "The request is larger than this server takes.");
    if (ec) return Refuse(400, "Bad request", "The request is not one this server understands.");
    // The time in the log and the metrics starts here, with the whole header read, so it covers
    // the body and the work but not the wait for the request.
    started_ = Clock::now();
    auto& req = parser_->get();
    // Comes before the 100 Continue below, so that a client asking for leave is not told to send a
    // body that would be refused. A chunked body declares no length; body_limit catches it while
    // it is read, in OnBody.
    if (auto length = parser_->content_length(); length && *length > s_.options.maxBody)
      return Refuse(413, "Too large", "The request is larger than this server takes.");
    // A request without a body, such as a plain GET, is complete already and skips the body phase.
    if (parser_->is_done()) return Dispatch();
    state_ = State::Body;
    if (req[http::field::expect] == "100-continue") {
      // A client that waits for leave to send its body gets it at once.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(socket_, asio::buffer(kContinue.data(), kContinue.size()), ec);
      if (ec) return Close();
    }
    Arm(Seconds(s_.options.bodySeconds));
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       self->Disarm();
                       self->OnBody(ec);
                     });
  }

  void OnBody(beast::error_code ec) {
    // Follows the order of OnHeader for the same reasons: closed first, then the deadline, then
    // the error.
    if (state_ == State::Closed) return;
    if (expired_) return Refuse(408, "Request timeout", "The form did not arrive in time.");
    if (ec == http::error::body_limit)
      return Refuse(413, "Too large", "The form is larger than a name and a token can be.");
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == asio::error::eof || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted)
      return Close();
    if (ec) return Refuse(400, "Bad request", "The request's body is not properly sent.");
    Dispatch();
  }

  // The request as the routes see it, or an answer when its address cannot be read.
  bool MakeCall(Call& call, std::optional<Response>& refused) {
    // Moves the message out of the parser, which is then dropped; `call` owns the request from
    // here on, also while a database thread reads it.
    call.req = parser_->release();
    parser_.reset();
    asio::ip::address client =
        s_.proxies.ClientOf(peer_, call.req[http::field::forwarded], call.req["X-Forwarded-For"]);
    call.client = AddressText(client);
    call.limitKey = LimitKey(client);
    // This view and `path` point into call.req. "/?entry=5" splits into the path "/" and the query
    // "entry=5"; without a '?' the find gives npos and the path is the whole target. A '+' stays a
    // plus in the path but is a blank in the query.
    std::string_view target = call.req.target();
    size_t question = target.find('?');
    std::string_view path = target.substr(0, question);
    if (!Decode(path, call.path, false) || call.path.empty() || call.path.front() != '/' ||
        HasControl(call.path) ||
        (question != std::string_view::npos &&
         !ParseForm(target.substr(question + 1), call.query))) {
      // The log shows what was asked for, decoded when it could be (and escaped there).
      if (!Decode(path, call.path, false)) call.path = std::string(path);
      refused = s_.Error(call, 400, "Bad request", "The address is not properly encoded.");
      return false;
    }
    return true;
  }

  void Dispatch() {
    state_ = State::Working;
    auto call = std::make_shared<Call>();
    std::optional<Response> answer;
    if (!MakeCall(*call, answer)) return Send(call, std::move(*answer));
    try {
      // An exception must not leave this handler, since it would come out of ioc.run() in an event
      // thread; it is answered with a 500 instead.
      answer = s_.Quick(*call);
    } catch (const std::exception& e) {
      LogLine("internal error on " + LogField(call->path) + ": " + LogField(e.what()));
      answer = s_.Error(*call, 500, "Internal error", "The server could not answer this request.");
    }
    if (answer) return Send(call, std::move(*answer));

    // The database's pool answers, or the deadline does with a 503; a piece of work whose
    // request was answered already is not begun at all.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    // Tells the requests of one connection apart. If request 3 was answered by its deadline and
    // request 4 is now Working, the late result of 3 finds the state right but the number wrong
    // and is dropped.
    const unsigned request = ++requests_;
    Arm(std::chrono::milliseconds(s_.options.databaseMillis), [this, call, abandoned] {
      *abandoned = true;
      LogLine("database work on " + LogField(call->path) + " passed its deadline");
      Send(call, s_.Unavailable(*call));
    });
    asio::post(s_.database, [self = shared_from_this(), call, abandoned, request] {
      // This spares the pool work that waited in its queue past the deadline. Work that has begun
      // runs to its end, and just its answer is dropped.
      if (*abandoned) return;
      auto res = std::make_shared<Response>(self->s_.Slow(*call));
      // The result goes back to the session's strand, because state_, requests_ and the socket are
      // not guarded by a lock.
      asio::post(self->socket_.get_executor(), [self, call, res, request] {
        // Answered by the deadline already (and maybe the next request is at work).
        if (self->state_ != State::Working || self->requests_ != request) return;
        self->Disarm();
        self->Send(call, std::move(*res));
      });
    });
  }

  // An answer that ends the connection: the rest of the request is not read.
  void Refuse(int status, std::string_view title, std::string_view message) {
    auto call = std::make_shared<Call>();
    // With a complete header the method, target and version are copied, so the log can name the
    // request and a HEAD still gets no body. Otherwise the log shows "-" for it.
    call->parsed = parser_ && parser_->is_header_done();
    if (call->parsed) {
      call->req.method_string(parser_->get().method_string());
      call->req.target(parser_->get().target());
      call->req.version(parser_->get().version());
    }
    parser_.reset();
    std::string_view target = call->req.target();
    call->path = std::string(target.substr(0, target.find('?')));
    // The address of the connection itself: the forwarding headers are not consulted for a request
    // that is refused this early.
    call->client = AddressText(peer_);
    // Where the next request would begin is unknown once part of this one is left unread, so the
    // connection cannot be kept.
    closeAfter_ = true;
    Send(call, s_.Error(*call, status, title, message));
  }

  void Send(const std::shared_ptr<Call>& call, Response res) {
    state_ = State::Writing;
    const Request& req = call->req;
    res.version(req.version() ? req.version() : 11);
    res.set(http::field::server, "quillmere-scores");
    res.set("Content-Security-Policy", kContentSecurityPolicy);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", kReferrerPolicy);
    // The connection is kept only if no refusal ended it, the server is not stopping and the
    // client's version and Connection header allow it.
    bool keep = !closeAfter_ && !s_.stopping && req.keep_alive();
    res.keep_alive(keep);
    // Sets Content-Length from the body, so it has to run before the body of a HEAD answer is
    // cleared. `bytes` is taken in between too and logs the full size for a HEAD.
    res.prepare_payload();
    const size_t bytes = res.body().size();
    if (req.method() == http::verb::head) res.body().clear();  // Content-Length stays
    double seconds =
        started_ ? std::chrono::duration<double>(Clock::now() - *started_).count() : 0.0;
    // Cleared so that a refusal of the next request before its header is whole logs 0 instead of
    // the time since this one.
    started_.reset();
    const int status = res.result_int();
    s_.metrics.Request(status, seconds);
    // The path only: query strings and bodies carry nothing the log needs.
    LogLine(call->client + " \"" +
            (call->parsed ? LogField(req.method_string(), 16) + " " + LogField(call->path) : "-") +
            "\" " + std::to_string(status) + " " + std::to_string(bytes) + " " +
            std::to_string(static_cast<int64_t>(seconds * 1e3)) + "ms");
    // async_write works on the message after this function has returned, so the session owns it
    // until the handler lets it go.
    response_ = std::make_shared<Response>(std::move(res));
    Arm(Seconds(s_.options.bodySeconds));
    http::async_write(socket_, *response_,
                      [self = shared_from_this(), keep](beast::error_code ec, size_t) {
                        self->Disarm();
                        self->response_.reset();
                        if (ec || self->state_ == State::Closed) return self->Close();
                        if (!keep) return self->Linger();
                        self->Next();
                      });
  }

  // After the last answer: our side is closed, and what the client still sends is read and
  // dropped for a moment, so that the answer is not lost to a reset.
  void Linger() {
    state_ = State::Lingering;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    Arm(std::chrono::milliseconds(2000));
    Drain();
  }
  void Drain() {
    socket_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              // The bytes are not committed, so the buffer stays empty and the
                              // same room is used again for each read. The reading ends with the
                              // client's close, after 2 seconds, or past 4194304 bytes, whichever
                              // comes first; without the bounds a client could hold the connection
                              // open by sending on.
                              self->drained_ += n;
                              if (ec || self->expired_ || self->drained_ > 4 * 1024 * 1024)
                                return self->Close();
                              self->Drain();
                            });
  }

  Impl& s_;
  tcp::socket socket_;
  asio::steady_timer watchdog_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  asio::ip::address peer_;
  std::string key_;
  State state_ = State::Idle;
  unsigned generation_ = 0;
  bool expired_ = false;
  bool closeAfter_ = false;
  size_t drained_ = 0;
  unsigned requests_ = 0;
  std::optional<Clock::time_point> started_;
};

// A chain with one accept pending at a time: the handler deals with its connection and calls this
// again at its end. On a stop it returns without doing so, which lets ioc run out of work.
void ScoreServer::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || stopping) return;
    if (ec) {
      // Out of file descriptors, say: try again in a moment rather than spin.
      LogLine("cannot accept a connection: " + ec.message());
      retryAccept.expires_after(std::chrono::milliseconds(100));
      retryAccept.async_wait([this](beast::error_code e) {
        if (!e) Accept();
      });
      return;
    }
    beast::error_code e;
    // Fails when the client has gone already; the socket is then closed as it goes out of scope
    // and the next accept follows.
    tcp::endpoint peer = socket.remote_endpoint(e);
    if (!e) {
      socket.set_option(tcp::no_delay(true), e);
      // The connections of a trusted proxy are its clients': they have no limit of their own.
      std::string key = proxies.Trusts(peer.address()) ? "" : LimitKey(peer.address());
      std::shared_ptr<Session> session;
      {
        // The check and the counting share one lock, so two connections cannot both take the last
        // place. With maxConnections at 100, the connection that finds 100 open is refused.
        std::lock_guard lock(countsMutex);
        if (open >= options.maxConnections) {
          metrics.Refused(false);
        } else if (!key.empty() && openBy[key] >= options.maxConnectionsPerClient) {
          metrics.Refused(true);
        } else {
          ++open;
          if (!key.empty()) ++openBy[key];
          session = std::make_shared<Session>(*this, std::move(socket), peer.address(), key);
          // Done under the same lock as the count, so the destructor, which needs the lock, finds
          // both the count and this entry.
          sessions.emplace(session.get(), session);
        }
        if (!session) {
          // Looking up openBy[key] above makes an entry of 0 for a client not seen before. If its
          // connection was refused, that entry is taken out here, since no destructor will do it.
          auto found = openBy.find(key);
          if (found != openBy.end() && found->second == 0) openBy.erase(found);
        }
      }
      if (session)
        session->Start();
      else
        socket.close(e);
    }
    Accept();
  });
}

void ScoreServer::Impl::StopNow() {
  // Set before the sessions are collected: one that is added after the collection has yet to run
  // Next, which sees this and closes it.
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  retryAccept.cancel();
  // Holds the sessions until after the lock is released. If the last reference were dropped inside
  // the block, ~Session would wait for the mutex this thread holds.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(countsMutex);
    for (auto& [raw, weak] : sessions)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  for (auto& session : open) session->StopIfIdle();
}

ScoreServer::ScoreServer(ScoreStore& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {
  Impl& s = *impl_;
  // Add returns the address the file is served under, and SetAssetPath hands it to the pages, so
  // this has to happen before the first page is made.
  SetAssetPath(Asset::BoardScript, s.files.Add("/static/board.js", std::string(BoardScript()),
                                               "text/javascript; charset=utf-8"));
  SetAssetPath(Asset::BoardStyle, s.files.Add("/static/board.css", std::string(BoardStyle()),
                                              "text/css; charset=utf-8"));
  s.files.Add("/favicon.ico", std::string(Favicon()), kFaviconType);
  if (!s.options.chartJs.empty()) {
    std::string chart = ReadFile(s.options.chartJs);
    if (chart.empty())
      LogLine("cannot read " + s.options.chartJs + ": the boards show without their charts");
    else
      SetAssetPath(Asset::ChartScript, s.files.Add("/static/chart.min.js", std::move(chart),
                                                   "text/javascript; charset=utf-8"));
  }
  // A range that cannot be read stops the start, whereas a missing chart script above is only
  // logged, because the boards work without it.
  for (const std::string& cidr : s.options.trustedProxies)
    if (!s.proxies.AddTrustedProxy(cidr)) throw std::runtime_error("not an address range: " + cidr);
  if (!s.options.filesDir.empty()) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (!realpath(s.options.filesDir.c_str(), resolved) || stat(resolved, &st) != 0 ||
        !S_ISDIR(st.st_mode))
      throw std::runtime_error("cannot serve the folder " + s.options.filesDir);
    // FolderFile compares with this prefix and appends to it, so it ends in exactly one '/':
    // "/srv/pub" becomes "/srv/pub/", and "/" stays as it is.
    s.filesRoot = std::string(resolved) + (std::string_view(resolved) == "/" ? "" : "/");
  }
}

// Lets the pool finish before the members it works with are destroyed, also when Serve was never
// called. A join after the one in Serve returns at once.
ScoreServer::~ScoreServer() { impl_->database.join(); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : fd(std::exchange(other.fd, -1)), port(other.port), v6(other.v6) {}

ListeningSocket::~ListeningSocket() {
  if (fd >= 0) close(fd);
}

ListeningSocket Listen(const std::string& host, int port) {
  const std::string where =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  asio::io_context ioc;
  beast::error_code ec;
  tcp::resolver resolver(ioc);
  auto found = resolver.resolve(host, std::to_string(port),
                                tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty())
    throw std::runtime_error("cannot listen on " + where + ": " +
                             (ec ? ec.message() : "no address"));
  // The first address found is the one used; a host name with several addresses is not listened on
  // at the others.
  tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor acceptor(ioc);
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR lets a restart bind past the last run's closing connections; it does not let two
  // servers listen on one port (that would be SO_REUSEPORT, never set here).
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
  ListeningSocket socket;
  // Read back from the socket, because with port 0 the system picks a free one. It has to be asked
  // before release, after which the acceptor no longer has the socket.
  socket.port = acceptor.local_endpoint().port();
  socket.v6 = endpoint.protocol() == tcp::v6();
  // Takes the descriptor out of this function's own io_context, which would close it on return.
  // From here `socket` owns it until Adopt passes it to the server.
  socket.fd = acceptor.release(ec);
  if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
  return socket;
}

int ScoreServer::Adopt(ListeningSocket socket) {
  Impl& s = *impl_;
  // Ownership moves with the next line: if assign throws, `socket` still has the descriptor and
  // closes it. Call this before Serve, which starts accepting on it.
  s.acceptor.assign(socket.v6 ? tcp::v6() : tcp::v4(), socket.fd);
  socket.fd = -1;
  return socket.port;
}

void ScoreServer::Serve() {
  Impl& s = *impl_;
  // Must come before run(), which returns at once when there is no work pending.
  s.Accept();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is an event thread as well: with 4 threads, 3 are
  // started here.
  for (int i = 1; i < s.ioThreads(); ++i) threads.emplace_back([&s] { s.ioc.run(); });
  // Returns when no handler or pending operation is left, which is after Stop once the last
  // connections have ended. The pool is joined after that, because sessions at work still wait for
  // its answers.
  s.ioc.run();
  for (auto& t : threads) t.join();
  s.database.join();
}

void ScoreServer::Stop() {
  // Only queues the stop, so it returns before anything is closed; a thread inside Serve does the
  // work.
  asio::post(impl_->ioc, [s = impl_.get()] { s->StopNow(); });
}

// "[::1]:8080" gives the host "::1" and the port 8080. A bare "::1:8080" is refused, because where
// the address ends cannot be told. Port 0 is allowed and leaves the choice to the system. `host`
// and `port` are written only when the whole text is good.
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
