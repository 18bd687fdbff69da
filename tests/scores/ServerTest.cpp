// The real quillmere-scores program against a real SQLite file and a real PostgreSQL 15: the
// game's link, posts, boards, hostile requests, limits, outages and stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "HttpClient.h"
#include "PostgresCluster.h"
#include "Processes.h"
#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "scores/Token.h"
#include "support/TempDir.h"

namespace scores_test {
namespace {

using namespace std::chrono_literals;

const std::string kLink =
    "/qms/"
    "qmscores.asp?Submit=True&i2dScore1=40&i2dScore2=55&i2dScore3=61&i3dScore1=56&i3dScore2=12&"
    "i3dScore3=34";
const std::string kForm = "application/x-www-form-urlencoded";

Reply Get(int port, const std::string& target) {
  return HttpClient(port).Get(target).value_or(Reply{});
}

Reply Post(int port, const std::string& body, const std::string& type = kForm) {
  return HttpClient(port).Post("/qms/qmscores.asp", body, type).value_or(Reply{});
}

std::string TokenOf(const std::string& page) {
  std::smatch m;
  return std::regex_search(page, m, std::regex(R"(name="token" value="([^"]+)\")")) ? m[1].str()
                                                                                    : "";
}

std::string FreshToken(int port, const std::string& link = kLink) {
  return TokenOf(Get(port, link).body);
}

std::string Form(const std::string& name, const std::string& token) {
  return "name=" + EncodeFormValue(name) + "&token=" + token;
}

// The submission a 303 points to, 0 when there is none.
int64_t PostedId(const Reply& reply) {
  std::smatch m;
  std::string location = reply.Header("Location");
  return reply.status == 303 && std::regex_match(location, m, std::regex(R"(/\?entry=(\d+))"))
             ? std::stoll(m[1])
             : 0;
}

// The entry counts of the four boards, from the JSON as the database has them now: a request for
// an entry's standing (here one that may not exist) is never answered from rendered boards.
std::vector<int64_t> Counts(int port) {
  Reply r = Get(port, "/api/boards?entry=1");
  EXPECT_EQ(r.status, 200) << r.body;
  std::vector<int64_t> counts;
  static const std::regex count(R"re("count":(\d+))re");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), count);
       it != std::sregex_iterator(); ++it)
    counts.push_back(std::stoll((*it)[1]));
  return counts;
}

// How many boards show submission `id` as "yours".
int BoardsShowing(int port, int64_t id) {
  Reply r = Get(port, "/api/boards?entry=" + std::to_string(id));
  std::string mine = "\"yours\":{\"id\":" + std::to_string(id) + ",";
  int n = 0;
  for (size_t p = r.body.find(mine); p != std::string::npos; p = r.body.find(mine, p + 1)) ++n;
  return n;
}

// Whether `answer` holds a whole response: its head and as many bytes as its Content-Length says.
bool Complete(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::smatch m;
  std::string head = answer.substr(0, end);
  size_t length =
      std::regex_search(head, m, std::regex(R"(\r\nContent-Length: (\d+))", std::regex::icase))
          ? std::stoul(m[1])
          : 0;
  return answer.size() >= end + 4 + length;
}

// A connection to the server from `source` (any 127.x.y.z is this machine); -1 when it fails.
int Connect(int port, const std::string& source = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Writes `request` on a new connection while reading the answer; `pause` between its bytes after
// the first `burst` of them. Returns the server's answer (or what came of it in 30 s).
std::string RawExchange(int port, const std::string& request, size_t burst = std::string::npos,
                        std::chrono::milliseconds pause = 0ms,
                        const std::string& source = "127.0.0.1") {
  int fd = Connect(port, source);
  if (fd < 0) return "";
  std::atomic<bool> answered{false};
  std::thread writer([&] {
    size_t first = std::min(burst, request.size());
    for (size_t done = 0; done < first;) {
      ssize_t n = send(fd, request.data() + done, first - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    for (size_t i = first; i < request.size() && !answered; ++i) {
      std::this_thread::sleep_for(pause);
      if (send(fd, request.data() + i, 1, MSG_NOSIGNAL) <= 0) return;
    }
  });
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
    answered = true;
    if (Complete(answer)) break;
  }
  answered = true;
  shutdown(fd, SHUT_RDWR);
  writer.join();
  close(fd);
  return answer;
}

int StatusOf(const std::string& raw) {
  std::smatch m;
  return std::regex_search(raw, m, std::regex(R"(^HTTP/1\.[01] (\d{3}))")) ? std::stoi(m[1]) : 0;
}

enum class Backend { Sqlite, Postgres };

class ScoresServer : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      std::string why;
      cluster_ = PostgresCluster::Shared(why);
      if (!cluster_) GTEST_SKIP() << why;
      db_ = cluster_->NewDatabase();
    } else {
      db_ = (dir_ / "scores.sqlite").string();
    }
  }

  std::unique_ptr<ServerProcess> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0",        "--db",
                                     db_,        "--posts-per-minute", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ServerProcess>(
        args, (dir_ / ("server" + std::to_string(++servers_) + ".log")).string());
  }

  // The same database through the library, for what the pages do not show.
  std::unique_ptr<scores::Connection> Direct() { return scores::OpenDatabase(db_)->Connect(); }

  support::TempDir dir_{"qm_scores"};
  PostgresCluster* cluster_ = nullptr;
  std::string db_;
  int servers_ = 0;
};

TEST_P(ScoresServer, PostedTimesShowOnTheBoardsRankedAndEscaped) {
  auto server = Start();
  int port = server->Port();

  Reply page = Get(port, kLink);
  ASSERT_EQ(page.status, 200);
  for (const char* shown :
       {R"(id="i2dScore1">40&nbsp;s)", R"(id="i2dScore3">1:01<)", R"(id="i3dScore2">12&nbsp;s)"})
    EXPECT_NE(page.body.find(shown), std::string::npos) << shown;
  EXPECT_NE(page.Header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);

  int64_t first = PostedId(Post(port, Form("<script>x</script>", FreshToken(port))));
  ASSERT_GT(first, 0);
  // A faster warp run of the flat game, nothing else.
  int64_t second = PostedId(
      Post(port, Form("Bea", FreshToken(port, "/qms/qmscores.asp?Submit=True&i2dScore1=30"))));
  ASSERT_GT(second, 0);

  EXPECT_EQ(Counts(port), (std::vector<int64_t>{2, 1, 1, 1}));
  Reply json = Get(port, "/api/boards?entry=" + std::to_string(first));
  ASSERT_EQ(json.status, 200);
  EXPECT_NE(
      json.body.find(R"("yours":{"id":)" + std::to_string(first) +
                     R"(,"rank":2,"name":"\u003cscript\u003ex\u003c/script\u003e","time":40)"),
      std::string::npos)
      << json.body;
  // The ride-out counts both clocks.
  EXPECT_NE(json.body.find(R"("time":116,"clocks":[55,61])"), std::string::npos) << json.body;

  Reply board = Get(port, "/?entry=" + std::to_string(first));
  ASSERT_EQ(board.status, 200);
  EXPECT_EQ(board.body.find("<script>x"), std::string::npos);
  EXPECT_NE(board.body.find("&lt;script&gt;x&lt;/script&gt;</bdi>: rank 2 of 2"), std::string::npos)
      << board.body;
  EXPECT_NE(board.body.find("<td>1</td><td><bdi>Bea</bdi></td><td>30&nbsp;s</td>"),
            std::string::npos);
  EXPECT_NE(board.body.find("<canvas id=\"chart-flat-warp\""), std::string::npos);
}

TEST_P(ScoresServer, HostileRequestsGetTheirAnswerAndStoreNothing) {
  auto server = Start({"--body-seconds", "2"});
  int port = server->Port();
  const std::string secret = scores::ScoreStore(scores::OpenDatabase(db_)).Secret();
  auto mint = [&](int64_t expires, const std::string& key) {
    return scores::MintToken(key, {{40, 0, 0, 0, 0, 0}, expires, scores::NewNonce()});
  };
  const int64_t now = std::time(nullptr);

  std::string used = FreshToken(port);
  ASSERT_GT(PostedId(Post(port, Form("First", used))), 0);
  std::string valid = FreshToken(port);
  std::string forged = valid;
  forged.replace(forged.find(".40,") + 1, 2, "10");  // a faster time under the old signature

  struct Case {
    const char* what;
    std::function<std::string()> send;  // the raw answer
    int status;
    const char* says;
  };
  auto get = [&](const std::string& target) {
    return [=] {
      return RawExchange(port,
                         "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    };
  };
  auto post = [&](const std::string& body) {
    return [=] {
      return RawExchange(
          port,
          "POST /qms/qmscores.asp HTTP/1.1\r\nHost: t\r\nConnection: close\r\nContent-Type: " +
              kForm + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
  };
  const std::string big(2 * 1024 * 1024, '7');
  const std::string slowBody = Form("Slow", valid);
  const std::vector<Case> cases = {
      {"forged token", post(Form("Eve", forged)), 403, "not one this server signed"},
      {"token of another secret", post(Form("Eve", mint(now + 600, scores::NewSecret()))), 403,
       "not one this server signed"},
      {"reused token", post(Form("Eve", used)), 409, "used already"},
      {"expired token", post(Form("Eve", mint(now - 1, secret))), 403, "expired"},
      {"no token", post("name=Eve"), 400, "token is missing"},
      {"name of 10,000 characters", post(Form(std::string(10000, 'n'), valid)), 413, ""},
      {"name of 25 characters", post(Form(std::string(25, 'n'), valid)), 400,
       "name is longer than 24"},
      {"empty name", post(Form("  ", valid)), 400, "name is empty"},
      {"control character in the name", post(Form("Eve\x1b[31m", valid)), 400,
       "control characters"},
      {"line break in the name", post(Form("Eve\r\nX-Evil: 1", valid)), 400, "control characters"},
      {"not UTF-8", post(Form("Ev\xe9", valid)), 400, "UTF-8"},
      {"broken escape", post("name=%E&token=" + valid), 400, "not properly encoded"},
      {"two names", post(Form("A", valid) + "&name=B"), 400, "once each"},
      {"not a form",
       [&] {
         return RawExchange(
             port,
             "POST /qms/qmscores.asp HTTP/1.1\r\nHost: t\r\nConnection: close\r\nContent-Type: "
             "application/json\r\nContent-Length: 2\r\n\r\n{}");
       },
       415, ""},
      {"beyond 32 bits", get("/qms/qmscores.asp?Submit=True&i2dScore1=4294967336"), 400,
       "Flat game, warp run: longer than a round can take"},
      {"beyond 64 bits", get("/qms/qmscores.asp?Submit=True&i3dScore1=99999999999999999999999"),
       400, "3D game, warp run: longer than a round can take"},
      {"past a day", get("/qms/qmscores.asp?Submit=True&i2dScore1=2147483647"), 400,
       "Flat game, warp run: longer than a round can take (at most 86400 seconds, a day)"},
      {"negative time", get("/qms/qmscores.asp?Submit=True&i2dScore2=-40"), 400,
       "Flat game, ride-out penalty clock: negative"},
      {"under the floor", get("/qms/qmscores.asp?Submit=True&i2dScore1=1"), 400,
       "Flat game, warp run: faster than the rules allow"},
      {"not a number", get("/qms/qmscores.asp?Submit=True&i3dScore3=%3Cb%3E"), 400,
       "3D game, ride-out pitch black clock: not a whole number"},
      {"an invisible name", post(Form("\xE2\x80\x8B\xE2\x80\x8B", valid)), 400,
       "name has no visible character"},
      {"missing Submit", get("/qms/qmscores.asp?i2dScore1=40"), 400, "Submit must be given"},
      {"2 MB query", get("/qms/qmscores.asp?Submit=True&i2dScore1=" + big), 414, ""},
      {"2 MB body", post("name=x&token=" + big), 413, ""},
      {"a body sent a byte a second",
       [&] {
         std::string head = "POST /qms/qmscores.asp HTTP/1.1\r\nHost: t\r\nContent-Type: " + kForm +
                            "\r\nContent-Length: " + std::to_string(slowBody.size()) + "\r\n\r\n";
         return RawExchange(port, head + slowBody, head.size() + 1, 1000ms);
       },
       408, "did not arrive in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> before = Counts(port);
    std::string answer = c.send();
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 400);
    EXPECT_NE(answer.find(c.says), std::string::npos) << answer.substr(0, 2000);
    EXPECT_EQ(Counts(port), before);
  }
  // The valid token was never spent by any of them.
  EXPECT_GT(PostedId(Post(port, Form("Last", valid))), 0);
  EXPECT_EQ(Counts(port), (std::vector<int64_t>{2, 2, 2, 2}));
}

TEST_P(ScoresServer, PostsArePerAddressLimitedWithRetryAfter) {
  auto server = Start({"--posts-per-minute", "2"});
  int port = server->Port();
  std::time_t start = std::time(nullptr);
  ASSERT_GT(PostedId(Post(port, Form("A", FreshToken(port)))), 0);
  ASSERT_GT(PostedId(Post(port, Form("B", FreshToken(port)))), 0);
  Reply third = Post(port, Form("C", FreshToken(port)));
  // The minute may have turned between the posts; then the third is the first of the next.
  if (std::time(nullptr) / 60 != start / 60) GTEST_SKIP() << "the minute turned during the test";
  EXPECT_EQ(third.status, 429);
  int retry = std::atoi(third.Header("Retry-After").c_str());
  EXPECT_GE(retry, 1);
  EXPECT_LE(retry, 60);
  EXPECT_EQ(Counts(port), (std::vector<int64_t>{2, 2, 2, 2}));
}

TEST_P(ScoresServer, AGoneDatabaseAnswers503UntilItIsBack) {
  auto server = Start();
  int port = server->Port();
  ASSERT_GT(PostedId(Post(port, Form("Before", FreshToken(port)))), 0);
  std::string token = FreshToken(port);

  std::string moved = db_ + ".away";
  if (GetParam() == Backend::Sqlite)
    std::filesystem::rename(db_, moved);
  else
    cluster_->Stop();
  for (const std::string& target : {std::string("/"), std::string("/api/boards"), kLink}) {
    Reply r = Get(port, target);
    EXPECT_EQ(r.status, 503) << target << ": " << r.body;
    EXPECT_EQ(r.Header("Retry-After"), "5");
  }
  EXPECT_EQ(Post(port, Form("During", token)).status, 503);

  if (GetParam() == Backend::Sqlite)
    std::filesystem::rename(moved, db_);
  else
    cluster_->Start();
  EXPECT_EQ(Get(port, "/").status, 200);
  // The post refused during the outage was not stored, and its token still works.
  EXPECT_GT(PostedId(Post(port, Form("After", token))), 0);
  EXPECT_EQ(Counts(port), (std::vector<int64_t>{2, 2, 2, 2}));
}

TEST_P(ScoresServer, TwoServersShareOneDatabase) {
  auto one = Start();
  auto two = Start();
  // A page from one server, posted through the other.
  int64_t id = PostedId(Post(two->Port(), Form("Shared", FreshToken(one->Port()))));
  ASSERT_GT(id, 0);
  EXPECT_EQ(BoardsShowing(one->Port(), id), 4);
  EXPECT_EQ(Post(one->Port(), Form("Again", FreshToken(two->Port()))).status, 303);
  EXPECT_EQ(Counts(one->Port()), Counts(two->Port()));
}

// Posting clients until stopped; the submissions that were acknowledged.
class PostingClients {
 public:
  PostingClients(int port, int clients) {
    for (int i = 0; i < clients; ++i)
      threads_.emplace_back([this, port, i] {
        for (int n = 0; !stop_; ++n) {
          std::string token = FreshToken(port);
          if (token.empty()) return;
          int64_t id =
              PostedId(Post(port, Form("p" + std::to_string(i) + "-" + std::to_string(n), token)));
          if (id == 0) return;
          std::lock_guard lock(mutex_);
          acknowledged_.push_back(id);
        }
      });
  }
  ~PostingClients() { Join(); }
  size_t Acknowledged() {
    std::lock_guard lock(mutex_);
    return acknowledged_.size();
  }
  std::vector<int64_t> Join() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
    return acknowledged_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int64_t> acknowledged_;
  std::vector<std::thread> threads_;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < deadline;) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_P(ScoresServer, SigtermDuringPostsLosesNoAcknowledgedPost) {
  auto server = Start();
  PostingClients clients(server->Port(), 4);
  ASSERT_TRUE(WaitFor([&] { return clients.Acknowledged() >= 30; }));
  EXPECT_EQ(server->Terminate(), 0);
  std::vector<int64_t> acknowledged = clients.Join();
  EXPECT_NE(server->Log().find("finishing the requests in flight"), std::string::npos);

  auto again = Start();
  for (int64_t id : acknowledged) EXPECT_EQ(BoardsShowing(again->Port(), id), 4) << id;
  std::vector<int64_t> counts = Counts(again->Port());
  EXPECT_GE(counts[0], static_cast<int64_t>(acknowledged.size()));
  EXPECT_EQ(counts, std::vector<int64_t>(4, counts[0]));
}

TEST_P(ScoresServer, AKilledServerLeavesNoHalfWrittenPost) {
  auto server = Start();
  PostingClients clients(server->Port(), 4);
  ASSERT_TRUE(WaitFor([&] { return clients.Acknowledged() >= 20; }));
  server->Kill();
  std::vector<int64_t> acknowledged = clients.Join();

  auto again = Start();
  // Every post enters all four boards: a post cut in half would leave them unequal.
  std::vector<int64_t> counts = Counts(again->Port());
  EXPECT_EQ(counts, std::vector<int64_t>(4, counts[0]));
  for (int64_t id : acknowledged) EXPECT_EQ(BoardsShowing(again->Port(), id), 4) << id;
}

TEST_P(ScoresServer, SpeaksHttpAsBrowsersAndToolsDo) {
  auto server = Start();
  int port = server->Port();

  // One connection kept alive for several requests, HEAD among them.
  HttpClient client(port, true);
  auto head = client.Head("/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
  EXPECT_GT(std::stoll(head->Header("Content-Length")), 0);
  // '+' is a blank in a query and %XX a byte: "%34%30" is 40, and " 5" is no number.
  auto encoded = client.Get("/qms/qmscores.asp?%53ubmit=%54rue&i2dScore1=%34%30");
  ASSERT_TRUE(encoded);
  EXPECT_NE(encoded->body.find(R"(id="i2dScore1">40&nbsp;s)"), std::string::npos) << encoded->body;
  auto plus = client.Get("/qms/qmscores.asp?Submit=True&i2dScore1=+5");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->status, 400);
  // A form's '+' and %XX, as browsers send them.
  auto posted = client.Post("/qms/qmscores.asp", "name=Ann+Lee%21&token=" + TokenOf(encoded->body),
                            "application/x-www-form-urlencoded; charset=UTF-8");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303);
  // The boards are rendered again off the requests' path: the post shows once that has run.
  std::optional<Reply> json;
  ASSERT_TRUE(WaitFor([&] {
    json = client.Get("/api/boards");
    return json && json->body.find(R"("name":"Ann Lee!")") != std::string::npos;
  })) << (json ? json->body : "no answer");
  EXPECT_EQ(json->Header("Content-Type"), "application/json");
  EXPECT_EQ(client.Get("/nothing/here")->status, 404);

  // Chart.js is Debian's file, served as it is installed.
  std::ifstream installed("/usr/share/javascript/chart.js/chart.min.js", std::ios::binary);
  std::stringstream bytes;
  bytes << installed.rdbuf();
  auto chart = client.Get("/static/chart.min.js");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->status, 200);
  EXPECT_EQ(chart->body, bytes.str());
}

TEST_P(ScoresServer, SchemaStepsRunOnceAndANewerDatabaseIsRefused) {
  Start()->Terminate();
  auto second = Start();
  second->Terminate();
  const scores::Statement steps{100, "SELECT version FROM schema_migrations ORDER BY version"};
  auto c = Direct();
  c->Begin(scores::Access::Write);
  scores::Rows rows = c->Run(steps, {});
  ASSERT_EQ(rows.size(), static_cast<size_t>(scores::SchemaVersion()));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Int(0), static_cast<int64_t>(i + 1));
  c->Execute("INSERT INTO schema_migrations (version, applied_at) VALUES (99, 0)");
  c->Commit();

  std::string log;
  EXPECT_EQ(RunServerToFailure({"--listen", "127.0.0.1:0", "--db", db_},
                               (dir_ / "refused.log").string(), log),
            1);
  EXPECT_NE(log.find("schema step 99, newer than this program's"), std::string::npos) << log;
}

// Whether the server has closed `fd` (an answer before the close is read and dropped); waits up
// to a minute for it.
bool ClosedByServer(int fd) {
  timeval timeout{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

bool SendAll(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The server's resident memory now and at its peak since the last reset, in kB.
int64_t MemoryOf(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
  return -1;
}

int Metric(int port, const std::string& line) {
  std::string text = Get(port, "/metrics").body;
  size_t at = text.find("\n" + line + " ");
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + line.size() + 2));
}

// Connections that hold on to the server without finishing a request, each case with what the
// players meanwhile must see: their pages and posts answered. Every held connection is closed by
// the server's deadlines in the end, and reopened until the players are done.
TEST_P(ScoresServer, HeldConnectionsCostNoWorkerAndAreClosedByTheirDeadlines) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "connections do not depend on the database";
  auto server = Start({"--header-seconds", "2", "--body-seconds", "2", "--idle-seconds", "2"});
  const int port = server->Port();
  const std::string postHead =
      "POST /qms/qmscores.asp HTTP/1.1\r\nHost: t\r\nContent-Type: " + kForm +
      "\r\nContent-Length: 100\r\n\r\n";
  struct Case {
    const char* what;
    std::string opening;  // sent on connecting
    bool readAnswer;      // the opening is a whole request: its answer is read
    std::string trickle;  // one byte of it every 400 ms, until the server closes
  };
  const std::vector<Case> cases = {
      {"header lines a byte at a time", "GET / HTTP/1.1\r\nHost: t\r\n", false, "X-a: b\r\n"},
      {"silent connections", "", false, ""},
      {"kept alive and idle", "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n", true, ""},
      {"a body a byte at a time", postHead, false, "name=slow&token=x"},
  };
  constexpr int kHeld = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ten connections from each of thirty loopback addresses, under the limit per client.
    auto open = [&](int i) {
      int fd = Connect(port, "127.0.1." + std::to_string(2 + i / 10));
      if (fd >= 0 && !SendAll(fd, c.opening)) return fd;
      if (fd >= 0 && c.readAnswer) {
        std::string answer;
        char buffer[4096];
        while (!Complete(answer)) {
          ssize_t n = recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          answer.append(buffer, static_cast<size_t>(n));
        }
      }
      return fd;
    };
    std::vector<int> held(kHeld);
    std::vector<size_t> sent(kHeld, 0);
    for (int i = 0; i < kHeld; ++i) held[i] = open(i);
    std::atomic<bool> playersDone{false};
    std::atomic<int> reopened{0};
    std::thread holder([&] {
      while (!playersDone) {
        for (int i = 0; i < kHeld; ++i) {
          // An answer (a 408) comes before the close: it is read and dropped.
          char drop[4096];
          ssize_t n = held[i] < 0 ? 0 : recv(held[i], drop, sizeof drop, MSG_DONTWAIT);
          bool closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
          if (closed) {
            if (held[i] >= 0) close(held[i]);
            held[i] = open(i);
            sent[i] = 0;
            ++reopened;
          } else if (!c.trickle.empty()) {
            send(held[i], &c.trickle[sent[i]++ % c.trickle.size()], 1, MSG_NOSIGNAL);
          }
        }
        std::this_thread::sleep_for(400ms);
      }
    });
    // The players: pages and a post, each answered while all of the above are held.
    for (int n = 0; n < 10; ++n) EXPECT_EQ(Get(port, "/").status, 200) << n;
    EXPECT_GT(PostedId(Post(port, Form("Held", FreshToken(port)))), 0);
    // Each connection is closed by a deadline: wait until they have been (the trickles go on).
    ASSERT_TRUE(WaitFor([&] { return reopened >= kHeld; })) << reopened;
    playersDone = true;
    holder.join();
    for (int fd : held)
      if (fd >= 0) close(fd);
  }
}

TEST_P(ScoresServer, HeaderFloodsAreRefusedWithBoundedMemory) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "connections do not depend on the database";
  auto server = Start();
  const int port = server->Port();
  ASSERT_EQ(Get(port, "/").status, 200);
  const int64_t before = MemoryOf(server->Pid(), "VmRSS:");
  std::ofstream(("/proc/" + std::to_string(server->Pid()) + "/clear_refs").c_str()) << "5";
  // Three clients at once, each with 200 MB of header lines in store: each gets its 431 and the
  // connection ends long before they are sent.
  constexpr size_t kFlood = 200u << 20;
  std::vector<std::thread> floods;
  std::vector<std::string> answers(3);
  std::vector<size_t> sentBytes(3, 0);
  for (int i = 0; i < 3; ++i)
    floods.emplace_back([&, i] {
      int fd = Connect(port);
      std::string line = "X-Flood: " + std::string(100, 'f') + "\r\n";
      std::string chunk = "GET / HTTP/1.1\r\nHost: t\r\n";
      while (chunk.size() < 64 * 1024) chunk += line;
      while (sentBytes[i] < kFlood && SendAll(fd, chunk)) sentBytes[i] += chunk.size();
      char buffer[4096];
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answers[i].append(buffer, static_cast<size_t>(n));
      close(fd);
    });
  for (auto& t : floods) t.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(StatusOf(answers[i]), 431) << answers[i].substr(0, 200);
    EXPECT_LT(sentBytes[i], kFlood);
  }
  const int64_t peak = MemoryOf(server->Pid(), "VmHWM:");
  EXPECT_LT(peak - before, 50 * 1024) << "kB at the peak over " << before << " kB before";
  EXPECT_EQ(Get(port, "/").status, 200);
}

TEST_P(ScoresServer, PipelinedRequestsAreAnsweredInOrder) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "connections do not depend on the database";
  auto server = Start();
  // Four requests in one write; the answers come in their order, the last closing.
  int fd = Connect(server->Port());
  ASSERT_TRUE(SendAll(fd,
                      "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\nGET /nothing HTTP/1.1\r\nHost: "
                      "t\r\n\r\nHEAD / HTTP/1.1\r\nHost: t\r\n\r\nGET /api/boards HTTP/1.1\r\n"
                      "Host: t\r\nConnection: close\r\n\r\n"));
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  close(fd);
  std::vector<int> statuses;
  static const std::regex statusLine(R"(HTTP/1\.1 (\d{3}) )");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), statusLine);
       it != std::sregex_iterator(); ++it)
    statuses.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(statuses, (std::vector<int>{200, 404, 200, 200})) << all.substr(0, 3000);
  EXPECT_EQ(all.substr(all.rfind("\r\n\r\n") + 4, 1), "{");  // the JSON, after HEAD's empty body
}

TEST_P(ScoresServer, ASecondServerOnTheSamePortExitsAtOnce) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "binding does not depend on the database";
  auto first = Start();
  std::string log;
  EXPECT_EQ(RunServerToFailure({"--listen", "127.0.0.1:" + std::to_string(first->Port()), "--db",
                                (dir_ / "other.sqlite").string()},
                               (dir_ / "second.log").string(), log),
            1);
  EXPECT_NE(log.find("Address already in use"), std::string::npos) << log;
  // Refused before it opened its database (or compressed its files): at once.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.sqlite"));
  EXPECT_EQ(Get(first->Port(), "/").status, 200);
}

// A database that answers nothing: SQLite held by another writer, PostgreSQL stopped whole. The
// players get a 503 from the server's own deadline, and all is served again once it is back; the
// post whose answer was lost is stored once at most.
TEST_P(ScoresServer, AHungDatabaseAnswers503AndServesAgainAfter) {
  auto server = Start();
  const int port = server->Port();
  ASSERT_EQ(Get(port, "/").status, 200);
  std::string token = FreshToken(port);
  std::vector<int64_t> before = Counts(port);

  std::unique_ptr<scores::Connection> holder;
  if (GetParam() == Backend::Sqlite) {
    holder = Direct();
    holder->Begin(scores::Access::Write);
  } else {
    cluster_->Pause(true);
  }
  auto began = std::chrono::steady_clock::now();
  Reply post = Post(port, Form("Hung", token));
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(post.status, 503) << post.body;
  EXPECT_EQ(post.Header("Retry-After"), "5");
  std::cerr << "the post during the hang was answered in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  if (GetParam() == Backend::Postgres) {
    // Reads wait on it too; the health check says so.
    EXPECT_EQ(Get(port, "/?entry=1").status, 503);
    EXPECT_EQ(Get(port, "/healthz").status, 503);
    EXPECT_NE(server->Log().find("passed its deadline"), std::string::npos);
    cluster_->Pause(false);
  } else {
    EXPECT_EQ(Get(port, "/").status, 200);  // readers go on beside a writer
    holder->Rollback();
  }
  ASSERT_TRUE(WaitFor([&] { return Get(port, "/healthz").status == 200; }));
  Reply again = Post(port, Form("Hung", token));
  EXPECT_TRUE(again.status == 303 || again.status == 409) << again.status;
  std::vector<int64_t> after = Counts(port);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + 1);
  EXPECT_GE(Metric(port, "quillmere_database_errors_total"), 1);
}

// Behind a trusted proxy each player has their own post limit and is named in the log; a client
// that is no proxy cannot choose its address by the same headers.
TEST_P(ScoresServer, OnlyTrustedProxiesNameTheClient) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "addresses do not depend on the database";
  auto server = Start({"--posts-per-minute", "2", "--trusted-proxy", "127.0.2.0/24"});
  const int port = server->Port();
  auto post = [&](const std::string& source, const std::string& header) {
    std::string body = Form("P", FreshToken(port));
    return StatusOf(RawExchange(port,
                                "POST /qms/qmscores.asp HTTP/1.1\r\nHost: t\r\nConnection: "
                                "close\r\nContent-Type: " +
                                    kForm + "\r\n" + header + "Content-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body,
                                std::string::npos, 0ms, source));
  };
  std::time_t start = std::time(nullptr);
  // Through the proxy: the right-most hop that is no proxy counts (the left one is the client's
  // own say, and a lie).
  EXPECT_EQ(post("127.0.2.1", "X-Forwarded-For: 9.9.9.9, 203.0.113.7, 127.0.2.5\r\n"), 303);
  EXPECT_EQ(post("127.0.2.1", "Forwarded: for=203.0.113.7;proto=http, for=\"127.0.2.5\"\r\n"), 303);
  int third = post("127.0.2.1", "X-Forwarded-For: 203.0.113.7\r\n");
  int other = post("127.0.2.1", "Forwarded: for=\"[2001:db8:1:2::9]:443\"\r\n");
  // Not a proxy: the headers are ignored, and the address's own limit counts.
  EXPECT_EQ(post("127.0.3.1", "X-Forwarded-For: 198.51.100.1\r\n"), 303);
  EXPECT_EQ(post("127.0.3.1", "X-Forwarded-For: 198.51.100.2\r\n"), 303);
  int spoofed = post("127.0.3.1", "X-Forwarded-For: 198.51.100.3\r\n");
  if (std::time(nullptr) / 60 != start / 60) GTEST_SKIP() << "the minute turned during the test";
  EXPECT_EQ(third, 429);
  EXPECT_EQ(other, 303);
  EXPECT_EQ(spoofed, 429);
  std::string log = server->Log();
  EXPECT_NE(log.find("203.0.113.7 \"POST /qms/qmscores.asp\" 303"), std::string::npos) << log;
  EXPECT_NE(log.find("2001:db8:1:2::9 \"POST"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.3.1 \"POST /qms/qmscores.asp\" 429"), std::string::npos) << log;
  EXPECT_EQ(log.find("198.51.100"), std::string::npos) << log;
}

TEST_P(ScoresServer, RequestsCannotForgeLogLines) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "the log does not depend on the database";
  auto server = Start();
  const int port = server->Port();
  for (const char* target : {"/x%0a2030-01-01T00:00:00Z%20127.0.0.9%20%22GET%20/%22%20200",
                             "/%1b[31mred%1b[0m", "/q%22uote%5c", "/raw\x1b[31m"}) {
    std::string answer = RawExchange(
        port, std::string("GET ") + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_NE(StatusOf(answer), 0) << target;
  }
  // A header line that never ends: refused, and logged with the peer's address all the same.
  EXPECT_EQ(StatusOf(RawExchange(port, "GET / HTTP/1.1\r\nX: " + std::string(40000, 'x'))), 431);
  std::string log = server->Log();
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" \"") != std::string::npos) {
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(Z 127\.0\.0\.1 ")"))) << line;
    }
  }
  EXPECT_NE(log.find("/x\\x0a2030"), std::string::npos) << log;
  EXPECT_NE(log.find("/\\x1b[31mred"), std::string::npos) << log;
  EXPECT_NE(log.find("/q\\\"uote\\\\"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 \"-\" 431"), std::string::npos) << log;
}

TEST_P(ScoresServer, ConnectionsPastTheLimitsAreRefusedAtOnce) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "connections do not depend on the database";
  auto server = Start({"--max-connections-per-client", "4", "--idle-seconds", "600"});
  const int port = server->Port();
  std::vector<int> kept;
  for (int i = 0; i < 4; ++i) kept.push_back(Connect(port, "127.0.4.1"));
  // Established: the limit counts them once the server has taken them.
  ASSERT_TRUE(WaitFor([&] { return Metric(port, "quillmere_open_connections") >= 5; }));
  std::vector<int> refused;
  for (int i = 0; i < 3; ++i) refused.push_back(Connect(port, "127.0.4.1"));
  for (int fd : refused) {
    EXPECT_TRUE(ClosedByServer(fd));
    close(fd);
  }
  EXPECT_EQ(Metric(port, "quillmere_refused_connections_total{limit=\"per_client\"}"), 3);
  // The established ones are served, and so is every other address.
  ASSERT_TRUE(SendAll(kept[0], "GET /healthz HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(kept[0], buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_EQ(Get(port, "/").status, 200);
  for (int fd : kept) close(fd);
}

TEST_P(ScoresServer, StaticFilesAreCompressedOnceAndRevalidated) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "files do not depend on the database";
  std::filesystem::create_directories(dir_ / "files" / "sub");
  std::ofstream(dir_ / "files" / "hello.txt") << "hello";
  std::filesystem::create_symlink("/etc/passwd", dir_ / "files" / "link");
  std::filesystem::create_symlink(dir_ / "files" / "hello.txt", dir_ / "files" / "sub" / "inside");
  auto server = Start({"--files", (dir_ / "files").string()});
  const int port = server->Port();

  std::smatch m;
  std::string page = Get(port, "/").body;
  ASSERT_TRUE(std::regex_search(page, m, std::regex(R"(/static/chart\.([0-9a-f]{16})\.js)")));
  const std::string hashed = m[0];
  HttpClient client(port, true);
  auto plain = client.Get(hashed);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Header("Cache-Control"), "public, max-age=31536000, immutable");
  const std::string etag = plain->Header("ETag");
  EXPECT_EQ(etag, "\"" + m[1].str() + "\"");
  auto gzip = client.Get(hashed, {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(gzip);
  EXPECT_EQ(gzip->Header("Content-Encoding"), "gzip");
  EXPECT_LT(gzip->body.size(), plain->body.size() / 2);
  std::string unpacked(plain->body.size() + 1, '\0');
  uLongf length = unpacked.size();
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  z.next_in = reinterpret_cast<Bytef*>(gzip->body.data());
  z.avail_in = static_cast<uInt>(gzip->body.size());
  z.next_out = reinterpret_cast<Bytef*>(unpacked.data());
  z.avail_out = static_cast<uInt>(length);
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  unpacked.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(unpacked, plain->body);
  auto again =
      client.Get(hashed, {{"If-None-Match", gzip->Header("ETag")}, {"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  auto changed = client.Get(hashed, {{"If-None-Match", "\"0000\""}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);

  // --files: regular files inside the folder only.
  EXPECT_EQ(Get(port, "/files/hello.txt").body, "hello");
  EXPECT_EQ(Get(port, "/files/sub/inside").body, "hello");
  const std::pair<const char*, int> refused[] = {{"/files/link", 404},
                                                 {"/files/hello.txt%00.js", 400},
                                                 {"/files/../server1.log", 404},
                                                 {"/files/%2e%2e/server1.log", 404},
                                                 {"/files/sub", 404},
                                                 {"/files/sub%0a", 400}};
  for (auto [target, status] : refused) EXPECT_EQ(Get(port, target).status, status) << target;
}

INSTANTIATE_TEST_SUITE_P(Store, ScoresServer, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                           return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace scores_test
