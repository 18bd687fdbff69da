// What the score server keeps: the schema and its steps, the token secret, the posts and the
// boards. It holds no data of its own between requests, only a pool of connections, so any number
// of servers can share one PostgreSQL database.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/Database.h"
#include "scores/Rules.h"

namespace scores {

// The schema steps this program knows; a database is brought up to the last at start.
int SchemaVersion();

struct RankedEntry {
  int64_t id = 0;  // the submission
  int64_t rank = 0;
  std::string name;
  int64_t total = 0;
  int64_t first = 0;
  int64_t second = 0;
  std::string day;  // YYYY-MM-DD, UTC
};

struct DayBest {
  std::string day;
  int64_t best = 0;
};

struct SpreadPoint {
  std::string day;
  int64_t total = 0;
};

struct BoardView {
  int board = 0;  // index into kBoards
  int64_t count = 0;
  std::vector<RankedEntry> top;
  std::vector<DayBest> days;        // the best time of each day of the chart's span
  std::vector<SpreadPoint> spread;  // the latest entries of that span
  std::optional<RankedEntry> yours;
};

enum class PostResult { Stored, Forged, Expired, TokenUsed, TooMany, NothingToPost, Banned };
struct PostOutcome {
  PostResult result = PostResult::Stored;
  int64_t id = 0;          // the submission, when stored
  int64_t retryAfter = 0;  // seconds, when TooMany
};

// What the boards show changes with either number: a post adds a submission, a moderator's
// action (an entry hidden or shown again) adds a line to the moderation log.
struct BoardsVersion {
  int64_t submissions = 0;
  int64_t moderation = 0;
  bool operator==(const BoardsVersion&) const = default;
};

class ScoreStore {
 public:
  static constexpr int kTopEntries = 10;
  static constexpr int kChartDays = 30;
  static constexpr int kSpreadPoints = 200;

  explicit ScoreStore(std::unique_ptr<Database> database);
  ~ScoreStore();
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  const Database& Where() const { return *database_; }

  // Runs the schema steps the database lacks, one transaction, one server at a time; makes the
  // token secret on the first start. Throws when the database is newer than this program.
  void Migrate(int64_t now);

  // The secret every server of this database signs with.
  std::string Secret();

  // One post, in one transaction: the client's count for this minute (refused past
  // `postsPerMinute`, 0 = no limit), the token's signature and expiry, the bans on the name and
  // the client's address, the token's single use, the submission (with `client`), its board
  // entries and their days' summaries. Nothing of a refused post is stored. The count is kept
  // under `limitKey` when it is given (an IPv6 client's /64), else under `client`.
  PostOutcome Post(const std::string& name, const std::string& token, const std::string& client,
                   int64_t now, int64_t postsPerMinute, const std::string& limitKey = "");

  // The newest submission's id: it changes with every post (in PostgreSQL a post may commit after
  // a newer one, for a moment).
  int64_t LatestSubmission();
  // The newest submission and moderation action: rendered boards are good while it stays.
  BoardsVersion Version();

  // The four boards, without hidden entries: counts and each day's best from the summaries, the
  // ranks from the entries; with `entry`, where that submission stands on each board it entered.
  std::vector<BoardView> Boards(std::optional<int64_t> entry, int64_t now);

 private:
  class Lease;
  Lease Borrow();
  void GiveBack(std::unique_ptr<Connection> connection);

  std::unique_ptr<Database> database_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// A name as bans compare it: ASCII letters in lower case.
std::string FoldName(std::string_view name);

// "YYYY-MM-DD" of a Unix time, in UTC.
std::string DayOf(int64_t unixSeconds);

}  // namespace scores
