// What a moderator does to the boards, through the database the servers share: list entries, hide
// and show them again, ban names and address ranges, and the record of every such action. A
// change shows on every server at its next request (their rendered boards follow the log).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scores/AddressRange.h"
#include "scores/Database.h"

namespace scores {

struct ListedEntry {
  int64_t id = 0;  // the submission
  int board = 0;   // index into kBoards
  std::string name;
  int64_t total = 0;
  std::string day;
  std::string client;  // empty for posts kept before addresses were
  int64_t postedAt = 0;
  bool hidden = false;
};

struct EntryFilter {
  std::optional<int> board;
  std::string day;   // YYYY-MM-DD; empty: any
  std::string name;  // part of the name, letters in either case; empty: any
  std::optional<AddressRange> address;
  bool hiddenOnly = false;
  size_t limit = 100;
};

struct BanRecord {
  int64_t id = 0;
  std::string kind;   // "name" or "address"
  std::string value;  // the folded name, or the range as AddressRange::Text
  std::string reason;
  int64_t bannedAt = 0;
};

struct AuditRecord {
  int64_t id = 0;
  int64_t at = 0;
  std::string actor, action, target, reason;
};

class Moderation {
 public:
  // `actor` is written with every action.
  Moderation(Database& database, std::string actor);
  ~Moderation();

  // Newest first, at most `filter.limit` entries.
  std::vector<ListedEntry> List(const EntryFilter& filter);

  // Hides (or shows again) submission `id` on every board it entered, or on `board` only, and
  // recomputes those days' summaries, in one transaction with its log line. The number of
  // entries changed: 0 when there is no such entry or it already was so (nothing is logged).
  int64_t SetHidden(int64_t id, std::optional<int> board, bool hidden, const std::string& reason,
                    int64_t now);

  // A ban's id. A name is banned as FoldName gives it.
  int64_t BanName(const std::string& name, const std::string& reason, int64_t now);
  int64_t BanAddress(const AddressRange& range, const std::string& reason, int64_t now);
  // False when there is no such ban in force.
  bool Lift(int64_t ban, const std::string& reason, int64_t now);

  std::vector<BanRecord> Bans();
  // The newest `limit` lines of the log, newest first.
  std::vector<AuditRecord> Log(size_t limit);

 private:
  int64_t Ban(const std::string& kind, const std::string& value, const std::string& reason,
              int64_t now);
  std::unique_ptr<Connection> connection_;
  std::string actor_;
};

}  // namespace scores
