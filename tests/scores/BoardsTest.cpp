// The real quillmere-scores program and its admin commands against a real SQLite file and a real
// PostgreSQL 15: entries hidden and shown again on every server of a database, bans, the record
// of it all, the days' summaries under posts and hides, and what the player reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "HttpClient.h"
#include "PostgresCluster.h"
#include "Processes.h"
#include "scores/Moderation.h"
#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "support/TempDir.h"

// Its own namespace: a unity build puts this file beside ServerTest.cpp's helpers.
namespace scores_test::boards {
namespace {

const std::string kLink =
    "/qms/"
    "qmscores.asp?Submit=True&i2dScore1=40&i2dScore2=55&i2dScore3=61&i3dScore1=56&i3dScore2=12&"
    "i3dScore3=34";

Reply Get(int port, const std::string& target) {
  return HttpClient(port).Get(target).value_or(Reply{});
}

Reply Post(int port, const std::string& name, const std::string& token) {
  return HttpClient(port)
      .Post("/qms/qmscores.asp", "name=" + EncodeFormValue(name) + "&token=" + token,
            "application/x-www-form-urlencoded")
      .value_or(Reply{});
}

std::string TokenOf(const std::string& page) {
  std::smatch m;
  return std::regex_search(page, m, std::regex(R"(name="token" value="([^"]+)\")")) ? m[1].str()
                                                                                    : "";
}

// Posts the times of `link` under `name`; the submission's id, 0 when it was not stored.
int64_t PostLink(int port, const std::string& name, const std::string& link = kLink) {
  Reply r = Post(port, name, TokenOf(Get(port, link).body));
  std::smatch m;
  std::string location = r.Header("Location");
  return r.status == 303 && std::regex_match(location, m, std::regex(R"(/\?entry=(\d+))"))
             ? std::stoll(m[1])
             : 0;
}

// All numbers that follow `"key":` in `text`, in order.
std::vector<int64_t> Numbers(const std::string& text, const std::string& key) {
  std::vector<int64_t> out;
  const std::regex number("\"" + key + "\":(\\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it)
    out.push_back(std::stoll((*it)[1]));
  return out;
}

enum class Backend { Sqlite, Postgres };

class ScoresBoards : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      std::string why;
      PostgresCluster* cluster = PostgresCluster::Shared(why);
      if (!cluster) GTEST_SKIP() << why;
      db_ = cluster->NewDatabase();
    } else {
      db_ = (dir_ / "scores.sqlite").string();
    }
  }

  std::unique_ptr<ServerProcess> Start() {
    return std::make_unique<ServerProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", db_, "--posts-per-minute", "0"},
        (dir_ / ("server" + std::to_string(++runs_) + ".log")).string());
  }

  // `quillmere-scores admin --db ... args`: its exit status; `output` gets what it printed.
  int Admin(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), {QM_SCORES_PROGRAM, "admin", "--db", db_});
    const std::string log = (dir_ / ("admin" + std::to_string(++runs_) + ".log")).string();
    int status = RunCommand(args, "", log);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    if (output) *output = text.str();
    return status;
  }

  // One column of a query run straight on the database, as text.
  std::vector<std::string> Column(const char* sql) {
    auto c = scores::OpenDatabase(db_)->Connect();
    c->Begin(scores::Access::Read);
    std::vector<std::string> out;
    for (const scores::Row& row : c->Run({90 + ++statements_, sql}, {}))
      out.push_back(row.IsNull(0) ? "NULL" : row.Text(0));
    c->Commit();
    return out;
  }

  // Every day's summary as the entries have it, and as it is kept: "board day count best".
  void ExpectSummariesRight() {
    const char* kept =
        "SELECT board || ' ' || day || ' ' || entry_count || ' ' || COALESCE(best, -1) "
        "FROM board_days WHERE entry_count > 0 ORDER BY board, day";
    const char* counted =
        "SELECT board || ' ' || day || ' ' || COUNT(*) || ' ' || MIN(total) FROM entries "
        "WHERE hidden = 0 GROUP BY board, day ORDER BY board, day";
    EXPECT_EQ(Column(kept), Column(counted));
    // A day left without entries keeps no best time.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM board_days WHERE entry_count = 0 AND best IS NOT NULL"),
              std::vector<std::string>{"0"});
  }

  support::TempDir dir_{"qm_boards"};
  std::string db_;
  int runs_ = 0;
  int statements_ = 0;
};

TEST_P(ScoresBoards, AHiddenEntryLeavesEveryServersBoardsAtOnceAndComesBack) {
  auto one = Start();
  auto two = Start();
  const int64_t ann = PostLink(one->Port(), "Ann");
  const int64_t cheat = PostLink(one->Port(), "Cheat", "/qms/qmscores.asp?Submit=True&i2dScore1=3");
  ASSERT_GT(ann, 0);
  ASSERT_GT(cheat, 0);
  const std::time_t start = std::time(nullptr);

  // The second server has just rendered its boards with both entries.
  for (const char* target : {"/", "/api/boards"})
    ASSERT_TRUE(Get(two->Port(), target).Has("Cheat"));
  std::string said;
  ASSERT_EQ(Admin({"hide", std::to_string(cheat), "--reason", "3 s is no warp run"}, &said), 0)
      << said;
  EXPECT_NE(said.find("hidden: entry " + std::to_string(cheat) + " on 1 board"), std::string::npos)
      << said;
  for (int port : {two->Port(), one->Port()}) {
    Reply page = Get(port, "/");
    EXPECT_FALSE(page.Has("Cheat")) << page.body;
    Reply json = Get(port, "/api/boards");
    EXPECT_FALSE(json.Has("Cheat")) << json.body;
    EXPECT_EQ(Numbers(json.body, "count"), (std::vector<int64_t>{1, 1, 1, 1}));
    // The chart's best of the day and its dots are Ann's alone.
    EXPECT_EQ(Numbers(json.body, "best")[0], 40);
    EXPECT_EQ(Numbers(json.body, "time")[0], 40);
    EXPECT_TRUE(
        Get(port, "/?entry=" + std::to_string(cheat)).Has("That entry is not on any board"));
  }
  // Hiding what is hidden changes nothing and says so.
  EXPECT_EQ(Admin({"hide", std::to_string(cheat), "--reason", "again"}, &said), 1);
  EXPECT_NE(said.find("already hidden"), std::string::npos) << said;

  ASSERT_EQ(Admin({"unhide", std::to_string(cheat), "--reason", "the rules were wrong"}), 0);
  Reply json = Get(two->Port(), "/api/boards");
  EXPECT_EQ(Numbers(json.body, "count"), (std::vector<int64_t>{2, 1, 1, 1}));
  EXPECT_NE(json.body.find(R"("rank":1,"name":"Cheat","time":3)"), std::string::npos) << json.body;

  // One board only: Ann leaves the 3D ride-out and stays on the three others.
  ASSERT_EQ(Admin({"hide", std::to_string(ann), "--board", "3d-rideout", "--reason", "r"}), 0);
  EXPECT_EQ(Numbers(Get(two->Port(), "/api/boards").body, "count"),
            (std::vector<int64_t>{2, 1, 1, 0}));
  ExpectSummariesRight();
  // Straight after a rendering too: rendered boards follow the moderation log, not a clock.
  ASSERT_EQ(Numbers(Get(two->Port(), "/api/boards").body, "count"),
            (std::vector<int64_t>{2, 1, 1, 0}));
  auto database = scores::OpenDatabase(db_);
  ASSERT_EQ(
      scores::Moderation(*database, "test").SetHidden(ann, 0, true, "quick", std::time(nullptr)),
      1);
  EXPECT_EQ(Numbers(Get(two->Port(), "/api/boards").body, "count"),
            (std::vector<int64_t>{1, 1, 1, 0}));

  // Each action is on record, with its time, who did it and why.
  ASSERT_EQ(Admin({"log"}, &said), 0);
  EXPECT_NE(said.find("hide  entry " + std::to_string(cheat) + "  3 s is no warp run"),
            std::string::npos)
      << said;
  const std::vector<std::string> actions =
      Column("SELECT action || ': ' || target || ': ' || reason FROM moderation_log ORDER BY id");
  EXPECT_EQ(actions, (std::vector<std::string>{
                         "hide: entry " + std::to_string(cheat) + ": 3 s is no warp run",
                         "unhide: entry " + std::to_string(cheat) + ": the rules were wrong",
                         "hide: entry " + std::to_string(ann) + " on 3d-rideout: r",
                         "hide: entry " + std::to_string(ann) + " on flat-warp: quick"}));
  for (const std::string& at : Column("SELECT at FROM moderation_log")) {
    EXPECT_GE(std::stoll(at), start);
    EXPECT_LE(std::stoll(at), std::time(nullptr));
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM moderation_log WHERE actor = ''"),
            std::vector<std::string>{"0"});
}

TEST_P(ScoresBoards, BannedNamesAndAddressesCannotPostUntilLifted) {
  auto server = Start();
  const int port = server->Port();
  ASSERT_GT(PostLink(port, "Eve"), 0);
  std::string said;
  ASSERT_EQ(Admin({"ban", "name", "eve", "--reason", "abuse"}, &said), 0) << said;
  const std::string banned = TokenOf(Get(port, kLink).body);
  for (const char* name : {"Eve", "  EVE "}) {
    Reply refused = Post(port, name, banned);
    EXPECT_EQ(refused.status, 403) << name;
    EXPECT_TRUE(refused.Has("This name or address may not post to the boards.")) << refused.body;
  }
  // Another name may post, and with the refused post's token: it was not spent.
  EXPECT_EQ(Post(port, "Evelyn", banned).status, 303);

  // An IPv6 range leaves 127.0.0.1 alone; a range holding it does not.
  ASSERT_EQ(Admin({"ban", "address", "::1", "--reason", "v6"}), 0);
  EXPECT_GT(PostLink(port, "Ann"), 0);
  ASSERT_EQ(Admin({"ban", "address", "127.0.0.9/8", "--reason", "the loopback net"}, &said), 0);
  const int64_t ban = std::stoll(std::regex_replace(said, std::regex(R"(^ban (\d+)[^]*)"), "$1"));
  EXPECT_EQ(Post(port, "Bob", TokenOf(Get(port, kLink).body)).status, 403);
  ASSERT_EQ(Admin({"bans"}, &said), 0);
  EXPECT_NE(said.find("127.0.0.0/8"), std::string::npos) << said;
  EXPECT_NE(said.find("eve"), std::string::npos) << said;

  ASSERT_EQ(Admin({"unban", std::to_string(ban), "--reason", "lifted"}), 0);
  EXPECT_GT(PostLink(port, "Bob"), 0);
  EXPECT_EQ(Admin({"unban", std::to_string(ban), "--reason", "twice"}, &said), 1);
  EXPECT_NE(said.find("no ban " + std::to_string(ban) + " in force"), std::string::npos) << said;
  EXPECT_EQ(Column("SELECT action FROM moderation_log ORDER BY id"),
            (std::vector<std::string>{"ban name", "ban address", "ban address", "unban"}));

  // A refused command changes nothing: no reason, a range that is none, an unknown board.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"ban", "name", "Mallory"},
        std::vector<std::string>{"ban", "address", "10.0.0.0/33", "--reason", "r"},
        std::vector<std::string>{"ban", "name", "\xE2\x80\x8B", "--reason", "r"},
        std::vector<std::string>{"hide", "1", "--board", "chess", "--reason", "r"},
        std::vector<std::string>{"hide", "x1", "--reason", "r"},
        std::vector<std::string>{"list", "--colour", "red"}})
    EXPECT_EQ(Admin(bad, &said), 2) << bad[0] << " " << bad[1] << ": " << said;
  EXPECT_EQ(Column("SELECT COUNT(*) FROM moderation_log"), std::vector<std::string>{"4"});
}

TEST_P(ScoresBoards, ListingFindsEntriesByBoardDayNameAndAddress) {
  auto server = Start();
  const int port = server->Port();
  const int64_t ann = PostLink(port, "Ann Lee");
  const int64_t bob = PostLink(port, "Bob", "/qms/qmscores.asp?Submit=True&i3dScore1=70");
  ASSERT_GT(ann, 0);
  ASSERT_GT(bob, 0);
  const std::string today = scores::DayOf(std::time(nullptr));
  std::string said;
  auto rows = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "list");
    EXPECT_EQ(Admin(args, &said), 0) << said;
    std::vector<std::string> out;  // "entry board name" of each line
    std::istringstream lines(said);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string id, board, day, seconds, shown, address, name;
      words >> id >> board >> day >> seconds >> shown >> address;
      std::getline(words >> std::ws, name);
      EXPECT_EQ(day, today);
      EXPECT_EQ(address, "127.0.0.1");
      out.push_back(id + " " + board + " " + name);
    }
    return out;
  };
  const std::string a = std::to_string(ann) + " ", b = std::to_string(bob) + " ";
  EXPECT_EQ(rows({}), (std::vector<std::string>{b + "3d-warp Bob", a + "3d-rideout Ann Lee",
                                                a + "3d-warp Ann Lee", a + "flat-rideout Ann Lee",
                                                a + "flat-warp Ann Lee"}));
  EXPECT_EQ(rows({"--board", "3d-warp", "--name", "LEE"}),
            std::vector<std::string>{a + "3d-warp Ann Lee"});
  EXPECT_EQ(rows({"--limit", "1", "--day", today, "--address", "127.0.0.0/24"}),
            std::vector<std::string>{b + "3d-warp Bob"});
  EXPECT_TRUE(rows({"--address", "10.0.0.0/8"}).empty());
  EXPECT_TRUE(rows({"--day", "2001-01-01"}).empty());
  ASSERT_EQ(Admin({"hide", std::to_string(bob), "--reason", "r"}), 0);
  EXPECT_EQ(rows({"--hidden"}), std::vector<std::string>{b + "3d-warp Bob"});

  // Nothing is made of a database that is not there.
  std::string missing = (dir_ / "nothing.sqlite").string();
  EXPECT_EQ(RunCommand({QM_SCORES_PROGRAM, "admin", "--db", missing, "list"}), 1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_P(ScoresBoards, DaySummariesStayRightUnderPostsAndHides) {
  auto server = Start();
  const int port = server->Port();
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<int64_t> posted;
  std::vector<std::thread> posters;
  std::atomic<int> posting{3};
  // Joined however the test ends.
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~Joiner() {
      stop = true;
      for (auto& t : threads)
        if (t.joinable()) t.join();
    }
  } joiner{stop, posters};
  for (int i = 0; i < 3; ++i)
    posters.emplace_back([&, i] {
      struct Done {
        std::atomic<int>& n;
        ~Done() { --n; }
      } done{posting};
      // Times that differ, so that the best of the day moves with the hides.
      for (int n = 0; !stop && n < 200; ++n) {
        const std::string link =
            "/qms/qmscores.asp?Submit=True&i2dScore1=" + std::to_string(10 + (n * 7 + i) % 90) +
            "&i2dScore2=20&i2dScore3=" + std::to_string(30 + n % 50);
        int64_t id = PostLink(port, "p" + std::to_string(i), link);
        if (id == 0) return;
        std::lock_guard lock(mutex);
        posted.push_back(id);
      }
    });
  // Hides and shows again while the posts go on, through the library the admin command uses.
  auto database = scores::OpenDatabase(db_);
  scores::Moderation moderation(*database, "test");
  std::vector<int64_t> hidden;
  for (int round = 0; round < 40; ++round) {
    int64_t id = 0;
    while (id == 0 && posting > 0) {
      {
        std::lock_guard lock(mutex);
        if (posted.size() > static_cast<size_t>(round)) id = posted[posted.size() / 2];
      }
      std::this_thread::yield();
    }
    ASSERT_GT(id, 0) << "the posts stopped";
    bool showAgain = round % 3 == 2 && !hidden.empty();
    if (showAgain) {
      EXPECT_GT(
          moderation.SetHidden(hidden.back(), std::nullopt, false, "back", std::time(nullptr)), 0);
      hidden.pop_back();
    } else if (moderation.SetHidden(id, std::nullopt, true, "off", std::time(nullptr)) > 0) {
      hidden.push_back(id);
    }
  }
  stop = true;
  for (auto& t : posters) t.join();
  ASSERT_GT(posted.size(), 40u);
  ASSERT_FALSE(hidden.empty());
  ExpectSummariesRight();

  // The boards count what is shown; their best is the smallest shown.
  Reply json = Get(port, "/api/boards?entry=1");
  const std::vector<std::string> shown =
      Column("SELECT COUNT(*) FROM entries WHERE hidden = 0 GROUP BY board ORDER BY board");
  ASSERT_EQ(shown.size(), 2u);  // flat-rideout, flat-warp
  EXPECT_EQ(Numbers(json.body, "count"),
            (std::vector<int64_t>{std::stoll(shown[1]), std::stoll(shown[0]), 0, 0}));
  EXPECT_EQ(Numbers(json.body, "best")[0],
            std::stoll(Column("SELECT MIN(total) FROM entries WHERE board = 'flat-warp' AND "
                              "hidden = 0")[0]));
}

TEST_P(ScoresBoards, AnOlderDatabaseGetsItsDaySummariesOnTheUpgrade) {
  {
    auto server = Start();
    for (int i = 0; i < 6; ++i)
      ASSERT_GT(PostLink(server->Port(), "p" + std::to_string(i),
                         "/qms/qmscores.asp?Submit=True&i2dScore1=" + std::to_string(50 - i) +
                             "&i3dScore2=9&i3dScore3=" + std::to_string(20 + i)),
                0);
    ASSERT_EQ(server->Terminate(), 0);
  }
  // The database as the program before moderation left it, its entries over three days.
  {
    auto c = scores::OpenDatabase(db_)->Connect();
    c->Begin(scores::Access::Write);
    for (const char* sql :
         {"DROP TABLE board_days", "DROP TABLE bans", "DROP TABLE moderation_log",
          "ALTER TABLE entries DROP COLUMN hidden", "ALTER TABLE submissions DROP COLUMN client",
          "DELETE FROM schema_migrations WHERE version = 3",
          "UPDATE entries SET day = '2026-01-0' || (submission_id % 3 + 1)"})
      c->Execute(sql);
    c->Commit();
  }
  auto server = Start();
  ExpectSummariesRight();
  EXPECT_EQ(Column("SELECT COUNT(*) FROM board_days"), std::vector<std::string>{"6"});
  Reply json = Get(server->Port(), "/api/boards");
  EXPECT_EQ(Numbers(json.body, "count"), (std::vector<int64_t>{6, 0, 0, 6}));
  // Entries kept before addresses were list without one, and can be hidden.
  std::string said;
  ASSERT_EQ(Admin({"list", "--board", "flat-warp", "--limit", "1"}, &said), 0);
  EXPECT_NE(said.find(" - "), std::string::npos) << said;
  ASSERT_EQ(Admin({"hide", "6", "--reason", "r"}), 0);
  ExpectSummariesRight();
  EXPECT_EQ(Numbers(Get(server->Port(), "/api/boards").body, "count"),
            (std::vector<int64_t>{5, 0, 0, 5}));
}

TEST_P(ScoresBoards, ThePlayerReadsClocksRoundsAndNamesAsMeant) {
  auto server = Start();
  const int port = server->Port();

  // Times of a minute or more as clocks on the pages; seconds in the JSON.
  Reply page = Get(port,
                   "/qms/qmscores.asp?Submit=True&i2dScore1=65&i2dScore2=3727&i2dScore3=59&"
                   "i3dScore1=86400");
  ASSERT_EQ(page.status, 200) << page.body;
  for (const char* shown : {R"(id="i2dScore1">1:05<)", R"(id="i2dScore2">1:02:07<)",
                            R"(id="i2dScore3">59&nbsp;s<)", R"(id="i3dScore1">24:00:00<)"})
    EXPECT_TRUE(page.Has(shown)) << shown << "\n" << page.body;
  // A name that would turn the page's sentence around stays inside its own <bdi>.
  const std::string override =
      "\xE2\x80\xAE"
      "Ann";
  ASSERT_EQ(Post(port, override, TokenOf(page.body)).status, 303);
  Reply board = Get(port, "/?entry=1");
  EXPECT_TRUE(board.Has("Your entry, <bdi>" + override + "</bdi>: rank 1 of 1, 1:05."))
      << board.body;
  EXPECT_TRUE(board.Has("<td><bdi>" + override + "</bdi></td><td>1:05</td>")) << board.body;
  EXPECT_TRUE(board.Has("3786&nbsp;s") == false);
  EXPECT_TRUE(board.Has("1:03:06 <span class=\"clocks\">(1:02:07 + 59&nbsp;s)</span>"))
      << board.body;
  Reply json = Get(port, "/api/boards");
  EXPECT_NE(json.body.find(R"("time":3786,"clocks":[3727,59])"), std::string::npos) << json.body;
  // With scripts off the charts' boxes are not there to see; the script shows them.
  EXPECT_NE(board.body.find("<div class=\"chart-box\" hidden><canvas id=\"chart-flat-warp\""),
            std::string::npos)
      << board.body;

  // A name with nothing to see is refused, and its token stays good.
  const std::string token = TokenOf(Get(port, kLink).body);
  for (const std::string& invisible :
       {std::string("\xE2\x80\x8B"), std::string(" \xE2\x80\x8B\xE2\x80\x8C "),
        std::string("\xE2\xA0\x80"), std::string("\xE3\x85\xA4\xE2\x80\xAE")}) {
    Reply refused = Post(port, invisible, token);
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.Has("name has no visible character")) << refused.body;
  }
  EXPECT_EQ(Post(port, "Seen", token).status, 303);

  // The page, the icon and the referrer policy.
  EXPECT_EQ(board.Header("Referrer-Policy"), "no-referrer");
  Reply icon = Get(port, "/favicon.ico");
  ASSERT_EQ(icon.status, 200);
  EXPECT_EQ(icon.Header("Content-Type"), "image/x-icon");
  EXPECT_EQ(icon.body.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
  std::ifstream png(std::string(QM_SOURCE_DIR) + "/packaging/icons/quillmere-48.png",
                    std::ios::binary);
  std::stringstream bytes;
  bytes << png.rdbuf();
  ASSERT_GT(bytes.str().size(), 8u);
  EXPECT_NE(icon.body.find(bytes.str()), std::string::npos);
}

TEST_P(ScoresBoards, ARefusedRoundIsNamedAndTheOthersStillPost) {
  auto server = Start();
  const int port = server->Port();
  // The flat warp run under its floor, the 3D warp run past a day: both ride-outs are fine.
  Reply page = Get(port,
                   "/qms/qmscores.asp?Submit=True&i2dScore1=1&i2dScore2=55&i2dScore3=61&"
                   "i3dScore1=86401&i3dScore2=12&i3dScore3=34");
  EXPECT_EQ(page.status, 400);
  for (const char* said :
       {"<li>Flat game, warp run: faster than the rules allow (at least 2 seconds).</li>",
        "<li>3D game, warp run: longer than a round can take (at most 86400 seconds, a day).</li>",
        "The other rounds can still be posted.", R"(id="i2dScore1">refused<)",
        R"(id="i3dScore1">refused<)", R"(id="i2dScore2">55&nbsp;s<)",
        "the boards for Flat game: ride-out and 3D game: ride-out."})
    EXPECT_TRUE(page.Has(said)) << said << "\n" << page.body;
  EXPECT_EQ(page.body.find("i2dScore1 "), std::string::npos);  // the round, not the link's key
  ASSERT_EQ(Post(port, "Ann", TokenOf(page.body)).status, 303);
  EXPECT_EQ(Numbers(Get(port, "/api/boards").body, "count"), (std::vector<int64_t>{0, 1, 0, 1}));

  // A time of 2147483647 s: nothing to post, said so.
  Reply huge = Get(port, "/qms/qmscores.asp?Submit=True&i2dScore1=2147483647");
  EXPECT_EQ(huge.status, 400);
  EXPECT_TRUE(huge.Has("Flat game, warp run: longer than a round can take")) << huge.body;
  EXPECT_TRUE(huge.Has("nothing to post")) << huge.body;
  EXPECT_TRUE(TokenOf(huge.body).empty());
}

INSTANTIATE_TEST_SUITE_P(Store, ScoresBoards, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                           return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace scores_test::boards
