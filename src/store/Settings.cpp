// Loading the Settings record, and its backup, restore and reset.
#include "store/Settings.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/system/Clock.h"
#include "platform/system/Files.h"
#include "platform/system/NewFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"
#include "rules/Limits.h"
#include "rules/ScoreTexts.h"
#include "store/SettingsColumns.h"

namespace store {

namespace {

const char* const kSelectRecord = "SELECT * FROM Settings WHERE ID=1;";
// Path/file access error: the database could not be written.
constexpr int kErrResetFailed = platform::kErrPathAccess;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string SqlLiteral(const store::Variant& v, bool quoted) {
  if (v.IsNull()) return "NULL";
  // A text in a number column (the file is edited by hand sometimes) stays a quoted text.
  if (quoted || v.IsText()) return Quoted(v.ToText());
  return v.ToText();
}

// A date-time text as a moment, or none when it is no date.
std::optional<rules::TimePoint> MomentOf(const std::string& text) {
  auto t = platform::ParseDateTime(text);
  if (!t) return std::nullopt;
  return rules::At(*t);
}

std::string TextOf(const std::optional<rules::TimePoint>& t) {
  return t ? platform::FormatDateTime(t->time_since_epoch().count()) : std::string();
}

// Why a stored moment cannot be a clock's: no date, before the game could have run, in the future.
std::string NoMoment(const char* column, const std::string& text,
                     const std::optional<rules::TimePoint>& t, rules::TimePoint now) {
  const std::string named = std::string(column) + " '" + platform::Shortened(text) + "'";
  if (!t) return named + " is no date";
  if (t->time_since_epoch().count() < rules::kEarliestClockStart)
    return named + " lies before the game could have run";
  if (*t > now) return named + " lies in the future";
  return {};
}

// Farther than any field reaches on an axis: a saved place beyond it was never flown to.
constexpr double kFarthestPlace = 2'000'000;

// backup.ini in its format: "UPDATE Settings SET " Column=value, ... " WHERE ID=1;". It is read,
// never run as SQL: the values are bound into an update of the record's known columns, so a
// hand-edited or foreign file cannot make the database do anything else.
class BackupReader {
 public:
  explicit BackupReader(const std::string& text) : s_(text) {}

  // The columns and values, or false with the reason in `why`.
  bool Read(std::vector<const store::SettingsColumn*>& columns, std::vector<store::Variant>& values,
            std::string& why) {
    if (!Word("UPDATE") || !Word("Settings") || !Word("SET"))
      return Fail(why, "it does not hold an UPDATE of the Settings record");
    for (;;) {
      std::string name = Name();
      const store::SettingsColumn* column = store::FindSettingsColumn(name);
      if (name.empty()) return Fail(why, "a column name is missing");
      if (!column || column->type == store::ColumnType::Key)
        return Fail(why, "\"" + platform::Shortened(name) + "\" is not a column it may set");
      std::string named = column->name;
      if (std::find(columns.begin(), columns.end(), column) != columns.end())
        return Fail(why, named + " is set twice");
      if (!Char('=')) return Fail(why, "\"=\" is missing after " + named);
      store::Variant value;
      if (!Value(value))
        return Fail(why, "the value of " + named + " is empty or not a plain value");
      columns.push_back(column);
      values.push_back(std::move(value));
      if (Char(',')) continue;
      break;
    }
    if (!Word("WHERE") || !Word("ID") || !Char('=') || Name() != "1")
      return Fail(why, "it does not end in \"WHERE ID=1\"");
    Char(';');
    Blanks();
    if (at_ != s_.size()) return Fail(why, "there is more after the statement");
    return true;
  }

 private:
  static bool Fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
  }
  static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  void Blanks() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool Char(char c) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  std::string Name() {
    Blanks();
    size_t b = at_;
    while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
    return s_.substr(b, at_ - b);
  }
  bool Word(const char* word) { return strcasecmp(Name().c_str(), word) == 0; }

  // NULL, True/False, a number, or a quoted text with '' for a quote.
  bool Value(store::Variant& v) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == '\'') {
      std::string text;
      for (++at_; at_ < s_.size(); ++at_) {
        if (s_[at_] != '\'') {
          text += s_[at_];
        } else if (at_ + 1 < s_.size() && s_[at_ + 1] == '\'') {
          text += s_[++at_];
        } else {
          ++at_;
          v = store::Variant(std::move(text));
          return true;
        }
      }
      return false;  // no closing quote
    }
    size_t b = at_;
    while (at_ < s_.size() &&
           (IsNameChar(s_[at_]) || s_[at_] == '.' || s_[at_] == '-' || s_[at_] == '+')) {
      // A sign belongs to the number's start or its exponent only.
      if ((s_[at_] == '-' || s_[at_] == '+') && at_ > b && s_[at_ - 1] != 'e' && s_[at_ - 1] != 'E')
        break;
      ++at_;
    }
    std::string token = s_.substr(b, at_ - b);
    if (token.empty()) return false;
    if (strcasecmp(token.c_str(), "NULL") == 0) return v = store::Variant(), true;
    if (strcasecmp(token.c_str(), "True") == 0) return v = store::Variant(true), true;
    if (strcasecmp(token.c_str(), "False") == 0) return v = store::Variant(false), true;
    if (token.find_first_of("0123456789") == std::string::npos) return false;
    const char* b0 = token.c_str() + (token[0] == '+' ? 1 : 0);  // from_chars takes only "-"
    const char* e0 = token.c_str() + token.size();
    int64_t whole = 0;
    auto [wp, wec] = std::from_chars(b0, e0, whole);
    if (wec == std::errc() && wp == e0) return v = store::Variant(whole), true;
    double number = 0;
    auto [dp, dec] = std::from_chars(b0, e0, number);
    if (dec != std::errc() || dp != e0 || !std::isfinite(number)) return false;
    v = store::Variant(number);
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

// Each value checked against its column's type and range, and replaced by the form it is stored
// in. A value the game could not read back (a text in a number column, a number out of range) would
// end the next start in an error, so the whole file is refused, every such value named in `why`.
bool AcceptValues(const std::vector<const store::SettingsColumn*>& columns,
                  std::vector<store::Variant>& values, std::string& why) {
  why.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string reason;
    store::Variant stored;
    if (store::AcceptValue(*columns[i], values[i], stored, reason))
      values[i] = std::move(stored);
    else
      why += (why.empty() ? "" : "; ") + reason;
  }
  return why.empty();
}

// Whether the record with ID 1 exists; when the query itself fails, `failure` says why.
bool HasSettingsRecord(store::clsDBConnection& db, std::string& failure) {
  std::shared_ptr<store::Recordset> rs;
  store::FailureWatch watch(db);
  bool found =
      db.rsQuery(rs, "SELECT ID FROM Settings WHERE ID=1;") && !store::clsDBConnection::rsEnd(rs);
  failure = watch.Reason();
  store::clsDBConnection::rsClose(rs, true);
  return found;
}

}  // namespace

bool IsPlace(const store::SettingsRecord& r) {
  const double reach = std::max<double>(kFarthestPlace, std::abs(static_cast<double>(r.BoxSize)));
  for (double v : {r.LocX, r.LocY, r.LocZ})
    if (!std::isfinite(v) || std::abs(v) > reach) return false;
  return true;
}

rules::Round ResumeRound(const StoredRound& stored, std::time_t nowTime, bool closedSinceSave,
                         std::string& why) {
  using rules::RoundState;
  const rules::TimePoint now = rules::At(nowTime);
  const auto sake = MomentOf(stored.SakeTime);
  const auto muse = MomentOf(stored.MuseTime);
  const rules::Seconds won{stored.WonTime}, too{stored.TooTime};
  const rules::Round idle = rules::Round::Restored(RoundState::Idle, sake, muse, won, too);
  const auto state = stored.GainMode ? rules::FromStoredNumber(*stored.GainMode) : std::nullopt;
  why.clear();
  if (!state) {
    why = stored.GainMode
              ? "GainMode " + std::to_string(*stored.GainMode) + " is no round the game has"
              : "GainMode is empty";
    return idle;
  }
  if (*state == RoundState::Idle) return idle;

  const bool penalty = *state == RoundState::Penalty;
  const char* column = penalty ? "SakeTime" : "MuseTime";
  const std::string& text = penalty ? stored.SakeTime : stored.MuseTime;
  std::optional<rules::TimePoint> start = penalty ? sake : muse;
  why = NoMoment(column, text, start, now);
  if (why.empty() && *state == RoundState::PitchBlack && !rules::IsScoreTime(won))
    why = "WonTime " + std::to_string(stored.WonTime) + " is no time the penalty clock shows";
  if (why.empty() && closedSinceSave) {
    const auto down = MomentOf(stored.DownTime);
    if (stored.DownTime.empty()) {
      why = "DownTime is empty, so the time the game was closed is unknown";
    } else if (std::string bad = NoMoment("DownTime", stored.DownTime, down, now); !bad.empty()) {
      why = bad;
    } else if (*start > *down) {
      why = std::string(column) + " '" + text + "' lies after DownTime '" + stored.DownTime + "'";
    } else {
      start = *start + (now - *down);
    }
  }
  if (!why.empty()) return idle;
  return penalty ? rules::Round::Restored(*state, start, muse, won, too)
                 : rules::Round::Restored(*state, sake, start, won, too);
}

StoredRound ToStored(const rules::Round& round, std::time_t savedAt) {
  StoredRound s;
  s.GainMode = rules::StoredNumber(round.State());
  s.SakeTime = TextOf(round.PenaltyStart());
  s.MuseTime = TextOf(round.PitchBlackStart());
  s.WonTime = static_cast<int32_t>(rules::Shown(round.LastPenalty()).count());
  s.TooTime = static_cast<int32_t>(rules::Shown(round.LastPitchBlack()).count());
  s.DownTime = platform::FormatDateTime(savedAt);
  return s;
}

std::string LoadSettings(store::clsDBConnection& db, store::SettingsRecord& record,
                         const platform::Clock& clock) {
  std::shared_ptr<store::Recordset> rs;
  db.rsQuery(rs, kSelectRecord);
  const store::Recordset& r = *rs;
  for (const store::SettingsColumn& c : store::kSettingsColumns)
    store::ReadInto(record, c, r.Fields(c.name));
  // The round's columns may be empty: a round that cannot be read is not resumed, never an error.
  const auto text = [&r](const char* column) {
    const store::Variant& v = r.Fields(column);
    return v.IsNull() ? std::string() : v.ToText();
  };
  const auto number = [&r](const char* column) {
    const store::Variant& v = r.Fields(column);
    return v.IsNull() ? 0 : v.ToLong();
  };
  StoredRound stored;
  const store::Variant& gainMode = r.Fields("GainMode");
  stored.GainMode = gainMode.IsNull() ? std::nullopt : std::optional<int16_t>(gainMode.ToInt());
  stored.SakeTime = text("SakeTime");
  stored.MuseTime = text("MuseTime");
  stored.WonTime = number("WonTime");
  stored.TooTime = number("TooTime");
  stored.DownTime = text("DownTime");
  store::clsDBConnection::rsClose(rs, true);
  std::string why;
  record.Round = ResumeRound(stored, clock.Now(), true, why);
  return why;
}

std::string BackupStatement(const store::Recordset& rs) {
  std::string sql = "UPDATE Settings SET ";
  bool first = true;
  for (const store::SettingsColumn& c : store::kSettingsColumns) {
    if (c.type == store::ColumnType::Key) continue;  // the file rewrites the record, not its key
    if (!first) sql += ", ";
    first = false;
    sql += c.name;
    sql += "=";
    sql += SqlLiteral(rs.Fields(c.name), store::IsQuoted(c));
  }
  return sql + " WHERE ID=1;";
}

void BackupSettings(store::clsDBConnection& db, const std::string& folder) {
  std::shared_ptr<store::Recordset> rs;
  db.rsQuery(rs, kSelectRecord);
  std::string sql = BackupStatement(*rs);
  // Written beside the old backup and renamed over it, so a failure never leaves half a file; the
  // name is this process's own, so two backups at once never write or rename each other's.
  std::string target = platform::ResolvePath(folder + "backup.ini");
  std::string temp =
      platform::ParentPath(target) + "/backup.ini." + std::to_string(getpid()) + ".tmp";
  platform::WriteNewFile(temp, sql);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    platform::Raise(platform::kErrPathAccess);
  }
  store::clsDBConnection::rsClose(rs, true);
}

bool RestoreSettings(store::clsDBConnection& db, const std::string& folder,
                     const platform::Log& log) {
  std::string path = folder + "backup.ini";
  std::string sql = platform::ReadWholeFile(path);
  // Editors here may begin a file with the UTF-8 byte-order mark.
  if (sql.rfind("\xEF\xBB\xBF", 0) == 0) sql.erase(0, 3);

  std::string failure;
  std::vector<const store::SettingsColumn*> columns;
  std::vector<store::Variant> values;
  std::string why;
  if (!BackupReader(sql).Read(columns, values, why)) {
    failure = why;
  } else if (!AcceptValues(columns, values, why)) {
    failure = why;
  } else if (std::string readFailure; !HasSettingsRecord(db, readFailure)) {
    // The update would change nothing, and deleting the file would lose the settings it holds.
    failure = readFailure.empty()
                  ? "no Settings record with ID 1 could be read (setupreset makes one)"
                  : "the Settings record could not be read: " + readFailure;
  } else {
    store::FailureWatch watch(db);
    std::string update = "UPDATE Settings SET ";
    for (size_t i = 0; i < columns.size(); ++i)
      update += (i ? "=?, " : "") + std::string(columns[i]->name);
    db.dbQuery(update + "=? WHERE ID=1;", values);
    failure = watch.Reason();
  }
  if (!failure.empty()) {
    // The file is the only copy of the settings: keep it so it can be mended and tried again.
    log.Report("setuprestore: " + path + " was not applied: " + failure + "; the file is kept.");
    return false;
  }
  std::remove(platform::ResolvePath(path).c_str());
  return true;
}

void ResetSettings(store::clsDBConnection& db) {
  // Both or neither: a failure between them would leave no record at all.
  std::string why;
  if (!db.RunAllOrNone(
          {{"DELETE FROM Settings WHERE ID=1;", {}}, {"INSERT INTO Settings (ID) VALUES (1);", {}}},
          why))
    platform::Raise(kErrResetFailed, "clsDBConnection",
                    "The Settings record could not be reset, it is left as it was: " + why);
}

}  // namespace store
