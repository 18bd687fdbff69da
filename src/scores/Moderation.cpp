// The moderator's statements. Hiding locks each day's summary row before counting that day again,
// so that a post of the same day either is counted or adds itself after (posts take the rows in
// the same board order).
#include "scores/Moderation.h"

#include "scores/Rules.h"
#include "scores/ScoreStore.h"
#include "scores/Transaction.h"

namespace scores {

namespace {

constexpr Statement kListEntries{
    40,
    "SELECT e.submission_id, e.board, s.name, e.total, e.day, s.client, s.posted_at, e.hidden "
    "FROM entries e JOIN submissions s ON s.id = e.submission_id "
    "WHERE ($1 = '' OR e.board = $1) AND ($2 = '' OR e.day = $2) "
    "ORDER BY e.submission_id DESC, e.board"};
constexpr Statement kEntriesOf{41,
                               "SELECT board, day, hidden FROM entries WHERE submission_id = $1"};
constexpr Statement kLockDay{
    42, "UPDATE board_days SET entry_count = entry_count WHERE board = $1 AND day = $2"};
constexpr Statement kSetHidden{
    43, "UPDATE entries SET hidden = $3 WHERE board = $1 AND submission_id = $2"};
constexpr Statement kRecountDay{
    44,
    "INSERT INTO board_days (board, day, entry_count, best) "
    "SELECT $1, $2, COUNT(*), MIN(total) FROM entries WHERE board = $1 AND day = $2 AND hidden = 0 "
    "ON CONFLICT (board, day) DO UPDATE SET entry_count = excluded.entry_count, "
    "best = excluded.best"};
constexpr Statement kAddBan{
    45, "INSERT INTO bans (kind, value, reason, banned_at) VALUES ($1, $2, $3, $4) RETURNING id"};
constexpr Statement kLiftBan{
    46, "UPDATE bans SET lifted_at = $2 WHERE id = $1 AND lifted_at IS NULL RETURNING kind, value"};
constexpr Statement kBans{
    47, "SELECT id, kind, value, reason, banned_at FROM bans WHERE lifted_at IS NULL ORDER BY id"};
constexpr Statement kAudit{
    48,
    "INSERT INTO moderation_log (at, actor, action, target, reason) VALUES ($1, $2, $3, $4, $5)"};
constexpr Statement kLog{
    49,
    "SELECT id, at, actor, action, target, reason FROM moderation_log ORDER BY id DESC LIMIT $1"};

int BoardIndex(const std::string& id) {
  for (size_t b = 0; b < kBoards.size(); ++b)
    if (id == kBoards[b].id) return static_cast<int>(b);
  return -1;
}

}  // namespace

Moderation::Moderation(Database& database, std::string actor)
    : connection_(database.Connect()), actor_(std::move(actor)) {}
Moderation::~Moderation() = default;

std::vector<ListedEntry> Moderation::List(const EntryFilter& filter) {
  Connection& c = *connection_;
  const std::string board = filter.board ? kBoards[*filter.board].id : "";
  const std::string name = FoldName(filter.name);
  return Transact(c, Access::Read, [&] {
    std::vector<ListedEntry> out;
    for (const Row& row : Run(c, kListEntries, board, filter.day)) {
      if (out.size() >= filter.limit) break;
      ListedEntry e{row.Int(0),  BoardIndex(row.Text(1)),          row.Text(2), row.Int(3),
                    row.Text(4), row.IsNull(5) ? "" : row.Text(5), row.Int(6),  row.Int(7) != 0};
      if (e.board < 0 || (filter.hiddenOnly && !e.hidden) ||
          (!name.empty() && FoldName(e.name).find(name) == std::string::npos) ||
          (filter.address && !filter.address->Contains(e.client)))
        continue;
      out.push_back(std::move(e));
    }
    return out;
  });
}

int64_t Moderation::SetHidden(int64_t id, std::optional<int> board, bool hidden,
                              const std::string& reason, int64_t now) {
  Connection& c = *connection_;
  return Transact(c, Access::Write, [&] {
    // Each entry's day, in the boards' own order.
    std::vector<std::string> days(kBoards.size());
    for (const Row& row : Run(c, kEntriesOf, id)) {
      int b = BoardIndex(row.Text(0));
      if (b >= 0 && (!board || *board == b) && (row.Int(2) != 0) != hidden) days[b] = row.Text(1);
    }
    int64_t changed = 0;
    for (size_t b = 0; b < kBoards.size(); ++b) {
      if (days[b].empty()) continue;
      const std::string boardId = kBoards[b].id;
      Run(c, kLockDay, boardId, days[b]);
      Run(c, kSetHidden, boardId, id, int64_t{hidden ? 1 : 0});
      Run(c, kRecountDay, boardId, days[b]);
      ++changed;
    }
    if (changed > 0)
      Run(c, kAudit, now, actor_, std::string(hidden ? "hide" : "unhide"),
          "entry " + std::to_string(id) + (board ? std::string(" on ") + kBoards[*board].id : ""),
          reason);
    return changed;
  });
}

int64_t Moderation::Ban(const std::string& kind, const std::string& value,
                        const std::string& reason, int64_t now) {
  Connection& c = *connection_;
  return Transact(c, Access::Write, [&] {
    int64_t ban = Run(c, kAddBan, kind, value, reason, now).at(0).Int(0);
    Run(c, kAudit, now, actor_, "ban " + kind, value + " (ban " + std::to_string(ban) + ")",
        reason);
    return ban;
  });
}

int64_t Moderation::BanName(const std::string& name, const std::string& reason, int64_t now) {
  return Ban("name", FoldName(name), reason, now);
}

int64_t Moderation::BanAddress(const AddressRange& range, const std::string& reason, int64_t now) {
  return Ban("address", range.Text(), reason, now);
}

bool Moderation::Lift(int64_t ban, const std::string& reason, int64_t now) {
  Connection& c = *connection_;
  return Transact(c, Access::Write, [&] {
    Rows lifted = Run(c, kLiftBan, ban, now);
    if (lifted.empty()) return false;
    Run(c, kAudit, now, actor_, std::string("unban"),
        lifted[0].Text(0) + " " + lifted[0].Text(1) + " (ban " + std::to_string(ban) + ")", reason);
    return true;
  });
}

std::vector<BanRecord> Moderation::Bans() {
  Connection& c = *connection_;
  return Transact(c, Access::Read, [&] {
    std::vector<BanRecord> out;
    for (const Row& row : Run(c, kBans))
      out.push_back({row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Int(4)});
    return out;
  });
}

std::vector<AuditRecord> Moderation::Log(size_t limit) {
  Connection& c = *connection_;
  return Transact(c, Access::Read, [&] {
    std::vector<AuditRecord> out;
    for (const Row& row : Run(c, kLog, static_cast<int64_t>(limit)))
      out.push_back({row.Int(0), row.Int(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5)});
    return out;
  });
}

}  // namespace scores
