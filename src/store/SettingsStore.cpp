// The Settings record's owner: saves as single transactions, kept and retried when refused.
#include "store/SettingsStore.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/SchemaText.h"
#include "store/Settings.h"
#include "store/SettingsColumns.h"
#include "store/clsDBConnection.h"

namespace store {

namespace {

// One pass from left to right: pieces that meet after a removal are not removed again.
std::string RemoveAll(std::string text, const std::string& what) {
  // The search resumes at p, the spot of the last removal, so nothing before it is looked at
  // again: taking "ab" out of "aabb" leaves "ab". `what` must not be empty, because an empty text
  // is found at p each time and the loop would not end.
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos;) text.erase(p, what.size());
  return text;
}

// Seventeen significant digits are enough to tell any two doubles apart, so the report shows the
// exact value: 0.1 comes out as 0.10000000000000001. Only report texts use this; the save itself
// carries the double.
std::string Number(double v) {
  std::ostringstream out;
  out << std::setprecision(17) << v;
  return out.str();
}

// Every statement a kept save may be, under the key the saves and the journal name it by: the
// journal holds keys and values, never SQL, so what it can make the database do is this table and
// no more.
struct KnownStatement {
  const char* key;
  // Keep casts this number to Part and uses it as the index into kept_, so it must follow the
  // order of that enum and stay below kParts.
  int part;  // SettingsStore's Part
  const char* label;
  const char* sql;
};
// The SQL is data for ColumnsOf as well as for the database, so a new row must keep the exact form
// "SET A=?, B=? WHERE". The order of its columns is the order in which the Save methods and the
// journal give their values.
constexpr KnownStatement kKnownStatements[] = {
    {"round", 0, "The round",
     "UPDATE Settings SET GainMode=?, WonTime=?, TooTime=?, SakeTime=?, MuseTime=?, DownTime=? "
     "WHERE ID=1;"},
    {"place", 1, "The position", "UPDATE Settings SET LocX=?, LocY=?, LocZ=? WHERE ID=1;"},
    {"end", 2, "The 3D game's end time", "UPDATE Settings SET DownTime=? WHERE ID=1;"},
    {"first", 3, "The warp run's score", "UPDATE Settings SET Score1st=? WHERE ID=1;"},
    {"second", 4, "The ride-out's score", "UPDATE Settings SET Score2nd=? WHERE ID=1;"},
    {"box", 5, "The warp field", "UPDATE Settings SET BoxSize=? WHERE ID=1;"},
    {"flat-1", 6, "The flat game's times", "UPDATE Settings SET Score1=? WHERE ID=1;"},
    {"flat-23", 6, "The flat game's times", "UPDATE Settings SET Score2=?, Score3=? WHERE ID=1;"},
    {"flat-123", 6, "The flat game's times",
     "UPDATE Settings SET Score1=?, Score2=?, Score3=? WHERE ID=1;"},
};

// Returns a pointer into the constant table, good for the whole run, or nullptr for an unknown
// key. Keep and Flush use the result unchecked, so a key must be in the table before it reaches
// them; StoreWaiting checks the journal's keys for that reason.
const KnownStatement* StatementByKey(const std::string& key) {
  for (const KnownStatement& k : kKnownStatements)
    if (key == k.key) return &k;
  return nullptr;
}

// The columns an "UPDATE Settings SET A=?, B=? WHERE ID=1;" of the table sets, in order.
std::vector<const SettingsColumn*> ColumnsOf(const std::string& sql) {
  // In "UPDATE Settings SET Score2=?, Score3=? WHERE ID=1;" the names start at 20 (" SET " is at
  // 15). Score2 ends at the "=?" at 26, the ", " at 28 is skipped, Score3 runs from 30 to 36, and
  // `at` becomes 38, where " WHERE " begins and the loop stops.
  std::vector<const SettingsColumn*> out;
  size_t at = sql.find(" SET ") + 5;
  const size_t end = sql.find(" WHERE ");
  while (at < end) {
    size_t eq = sql.find("=?", at);
    // Each column named in the table of statements has to be in kSettingsColumns too, since
    // Described reads the found column's name directly.
    out.push_back(FindSettingsColumn(sql.substr(at, eq - at)));
    at = eq + 2;
    if (sql.compare(at, 2, ", ") == 0) at += 2;
  }
  return out;
}

// "The warp run's score (Score1st '1st 12(s)')": what a journal's save is, for the reports.
std::string Described(const KnownStatement& k, const std::vector<Variant>& values) {
  std::vector<const SettingsColumn*> columns = ColumnsOf(k.sql);
  std::string text = std::string(k.label) + " (";
  for (size_t i = 0; i < values.size() && i < columns.size(); ++i) {
    if (i) text += ", ";
    text += std::string(columns[i]->name) + " ";
    text += values[i].IsText() ? "'" + values[i].ToText() + "'"
                               : (values[i].IsNull() ? "NULL" : values[i].ToText());
  }
  return text + ")";
}

// A wait of its own for one step; the close's bounded wait is the connection's default.
struct BusyWait {
  // The destructor sets the close's wait, not the wait that was in force before, so two of these
  // must not be nested on one connection. Being a destructor, it also runs when the step raises.
  BusyWait(clsDBConnection& db, int ms) : db(db) { db.SetBusyWait(ms); }
  ~BusyWait() { db.SetBusyWait(SettingsStore::kCloseWaitMs); }
  clsDBConnection& db;
};

}  // namespace

// With "2nd 40(s) 12(s)" the first "(" is at 6, so the penalty is "2nd 40" without "2nd ", which
// is "40". The last ") " is at 8, so the tail from 10 is "12(s)" and pitchBlack is "12".
ScoreTextValues CutScoreTexts(const std::string& score1st, const std::string& score2nd) {
  ScoreTextValues v;
  v.first = RemoveAll(RemoveAll(score1st, "1st "), "(s)");
  size_t open = score2nd.find('(');
  if (open == std::string::npos) platform::Raise(platform::kErrInvalidCall);
  v.penalty = RemoveAll(score2nd.substr(0, open), "2nd ");
  // Without a ") " the tail starts at the second character, so "2nd 40(s)" gives "nd 40" as
  // pitchBlack.
  size_t lastGap = score2nd.rfind(") ");
  std::string tail = lastGap == std::string::npos
                         ? score2nd.substr(std::min<size_t>(1, score2nd.size()))
                         : score2nd.substr(lastGap + 2);
  v.pitchBlack = RemoveAll(tail, "(s)");
  return v;
}

SettingsStore::SettingsStore(platform::Log log) : log_(std::move(log)) {}
// Defined here because the header only declares clsDBConnection, and the unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

void SettingsStore::Open(const std::string& dbFile) {
  db_ = std::make_unique<clsDBConnection>(dbFile);
  if (waitClock_) db_->SetWaitClock(*waitClock_);
  // Saves kept for the previous file must go, or the next Flush would write them into the new one.
  ForgetKept();
  journal_ = std::make_unique<SaveJournal>(dbFile);
  // A journal an earlier run left is not counted until StoreWaiting has read it; until then a
  // successful Flush does not clear it.
  journalOnDisk_ = false;
  // saves_ runs on across a reopening, so zero here makes the next kept save newer than the
  // journal, and a refused write puts it on disk.
  journaled_ = 0;
  defaultRound_.reset();
}

void SettingsStore::SetJournalAside(const std::string& why, const platform::Clock& clock) {
  std::string failure;
  std::string aside = journal_->SetAside(platform::FormatDateTime(clock.Now()), failure);
  log_.Report("Quillmere: the saves waiting in " + journal_->File() + " cannot be stored: " + why +
              (aside.empty() ? "; it could not be set aside either (" + failure + ")"
                             : "; it is kept as " + aside) +
              " and nothing of it was stored.");
}

void SettingsStore::StoreWaiting(const platform::Clock& clock) {
  if (!db_ || !journal_) return;
  std::vector<SaveJournal::Entry> entries;
  std::string why;
  switch (journal_->Read(entries, why)) {
    case SaveJournal::Found::Nothing:
      return;
    case SaveJournal::Found::Malformed:
      SetJournalAside(why, clock);
      return;
    case SaveJournal::Found::Entries:
      break;
  }
  // Everything is checked before anything is kept: a journal is stored whole or not at all.
  std::vector<Write> writes;
  // `why` is both the reason and the stop signal: the first bad entry ends the loop, and nothing
  // has been kept by then.
  for (size_t i = 0; i < entries.size() && why.empty(); ++i) {
    const SaveJournal::Entry& e = entries[i];
    const KnownStatement* k = StatementByKey(e.key);
    const std::string entry = "entry " + std::to_string(i + 1);
    if (!k) {
      why = entry + " names no save the game makes";
      break;
    }
    std::vector<const SettingsColumn*> columns = ColumnsOf(k->sql);
    // A "place" entry with two values stops here as "entry 1 has 2 values for 3 columns". Past
    // this check, values and columns can be paired by index.
    if (columns.size() != e.values.size()) {
      why = entry + " has " + std::to_string(e.values.size()) + " values for " +
            std::to_string(columns.size()) + " columns";
      break;
    }
    Write w{k->key, {}, Described(*k, e.values)};
    // What is kept is the value AcceptValue hands back, not the one read, so a number the journal
    // held as text is bound as a number.
    for (size_t c = 0; c < columns.size() && why.empty(); ++c) {
      Variant stored;
      std::string bad;
      if (!columns[c] || !AcceptValue(*columns[c], e.values[c], stored, bad))
        why = entry + ": " + bad;
      w.params.push_back(std::move(stored));
    }
    writes.push_back(std::move(w));
  }
  if (!why.empty()) {
    SetJournalAside(why, clock);
    return;
  }
  ForgetKept();
  std::string what;
  // The description has to be taken before the write is moved into Keep. Keep numbers the writes
  // as they come, which preserves the journal's order in the transaction.
  for (Write& w : writes) {
    what += (what.empty() ? "" : "; ") + w.what;
    Keep(std::move(w));
  }
  // The journal already holds exactly these saves. Marking them as journaled stops a refused Flush
  // from writing the same journal again, and marking them as said stops it from listing each one,
  // since the report below names them together. With journalOnDisk_ set, a successful Flush clears
  // the file.
  journalOnDisk_ = true;
  journaled_ = saves_;
  saidUpTo_ = saves_;
  if (Flush(kShortTryMs)) {
    log_.Report("Quillmere: what the last run could not store is now stored in " + db_->File() +
                ": " + what + ".");
    return;
  }
  log_.Report("Quillmere: what the last run could not store is still waiting (" + lastFailure_ +
              "): " + what + ". It stays in " + journal_->File() +
              " and is tried again while the game runs.");
}

void SettingsStore::SetWaitClock(const WaitClock& clock) {
  // Only the address is kept, so the clock must outlive the store. It may be set before or after
  // Open, which passes it on to a new connection.
  waitClock_ = &clock;
  if (db_) db_->SetWaitClock(clock);
}

std::string SettingsStore::File() const { return db_ ? db_->File() : std::string(); }

void SettingsStore::Load(const platform::Clock& clock) {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  // Set before the record is read, so that later saves are stamped by this clock even when
  // LoadSettings raises and LoadOrDefaults goes on with the defaults.
  clock_ = &clock;
  std::string untrusted = LoadSettings(*db_, Record, clock);
  // A round that cannot be timed is never resumed into a score; a place that is none is home.
  if (!IsPlace(Record)) {
    untrusted +=
        std::string(untrusted.empty() ? "" : "; ") + "the saved position is no place in the city";
    Record.LocX = Record.LocY = Record.LocZ = 0;
    if (Record.Round.Running()) Record.Round.Forfeit();
  }
  if (untrusted.empty()) return;
  log_.Report("Quillmere: the stored round is not resumed: " + untrusted +
              ". No round is under way; the scores stay as they are.");
  // Writes the idle round and the place back in one transaction, so the database no longer holds
  // the refused values. If it is held by another program, the save waits like any other.
  SaveRound(true);
}

void SettingsStore::LoadOrDefaults(const platform::Clock& clock) {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  std::string why;
  {
    // The watch covers only the load, so the number tested below belongs to the failure that made
    // Load raise.
    FailureWatch watch(*db_);
    try {
      Load(clock);
      return;
    } catch (const platform::RuntimeError&) {
      // Only another program's hold is waited out this way; anything else is the start's error.
      if (watch.Number() != 5 && watch.Number() != 6) throw;  // SQLITE_BUSY, SQLITE_LOCKED
      why = watch.Reason();
    }
  }
  std::unique_ptr<clsDBConnection> defaults = clsDBConnection::FromSchema(BuiltInSchema());
  // Filled apart from Record, so Record changes only once all the defaults have been read.
  SettingsRecord record;
  LoadSettings(*defaults, record, clock);
  Record = record;
  // This copy is what RoundUnknown compares with; it marks the round in Record as one that did not
  // come from the file.
  defaultRound_ = record.Round;
  std::string names;
  for (const SettingsColumn& c : kSettingsColumns)
    if (!std::holds_alternative<std::monostate>(c.member))
      names += std::string(names.empty() ? "" : ", ") + c.name;
  // The round's columns have no member in kSettingsColumns, so the loop passes over them and they
  // are named by hand.
  names += " and the round (GainMode, SakeTime, MuseTime, WonTime, TooTime)";
  log_.Report("Quillmere: the settings could not be read from " + db_->File() + " (" + why +
              "), so the game starts with the default values of " + names +
              ". The stored round, place and end time are kept unless you play a round.");
}

// When the round was read normally, defaultRound_ is empty, this is false and saves go ahead.
// After a start with the defaults it holds saves of the round back until Record.Round differs from
// them.
bool SettingsStore::RoundUnknown() const { return defaultRound_ && Record.Round == *defaultRound_; }

void SettingsStore::Keep(Write write) {
  const Part part = static_cast<Part>(StatementByKey(write.key)->part);
  // Orders start at 1, so a zero in journaled_ or saidUpTo_ means none yet. A replacement takes a
  // new number and moves to the end: place (1), end (2), place again (3) is written as end, then
  // place.
  write.order = ++saves_;
  kept_[part] = std::move(write);
}

void SettingsStore::KeepRound(bool withPlace) {
  const SettingsRecord& r = Record;
  SavedRound round{r.Round, std::nullopt};
  // Converting takes the current time, which gives the DownTime stored with the round.
  const StoredRound s = ToStored(r.Round, clock_->Now());
  const int16_t gainMode = s.GainMode.value_or(0);
  // The values follow the SET list of "round" (WonTime and TooTime before the two date texts),
  // while the report names them in another order. Swapping two values here would store them in the
  // wrong columns.
  Keep({"round",
        {gainMode, s.WonTime, s.TooTime, s.SakeTime, s.MuseTime, s.DownTime},
        "The round (GainMode " + std::to_string(gainMode) + ", SakeTime '" + s.SakeTime +
            "', MuseTime '" + s.MuseTime + "', WonTime " + std::to_string(s.WonTime) +
            ", TooTime " + std::to_string(s.TooTime) + ", saved " + s.DownTime + ")"});
  if (withPlace) {
    round.Place = std::array<double, 3>{r.LocX, r.LocY, r.LocZ};
    Keep({"place",
          {r.LocX, r.LocY, r.LocZ},
          "The position (" + Number(r.LocX) + ", " + Number(r.LocY) + ", " + Number(r.LocZ) + ")"});
  } else if (keptRound_ && keptRound_->Place && kept_[kPlacePart]) {
    // Saving only the round does not drop a place that is still kept, so the remembered round
    // carries that place on and ReadSavedRound can answer without the database.
    round.Place = keptRound_->Place;  // still waiting to be written
  }
  keptRound_ = round;
}

void SettingsStore::SaveRound(bool withPlace) {
  if (!db_ || RoundUnknown()) return;
  KeepRound(withPlace);
  Flush(kShortTryMs);
}

void SettingsStore::SaveEnd(bool withPlace, const std::string& downTime) {
  // The stored round's clocks stand still from its own end time while it is not played.
  if (!db_ || RoundUnknown()) return;
  // The round must be kept before the end time: both statements set DownTime, and the later one in
  // the transaction wins. KeepRound does not flush, so the Flush in SaveEndTime writes both
  // together.
  KeepRound(withPlace);
  SaveEndTime(downTime);
}

void SettingsStore::SaveEndTime(const std::string& downTime) {
  if (!db_ || RoundUnknown()) return;
  Keep({"end", {downTime}, "The 3D game's end time (DownTime " + downTime + ")"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveFirstScore() {
  if (!db_) return;
  // An unknown round is left out but the score is still stored, because the score comes from play
  // and not from the defaults.
  if (!RoundUnknown()) KeepRound(false);
  Keep({"first", {Record.Score1st}, "The warp run's score (Score1st '" + Record.Score1st + "')"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveSecondScore() {
  if (!db_) return;
  if (!RoundUnknown()) KeepRound(false);
  Keep({"second", {Record.Score2nd}, "The ride-out's score (Score2nd '" + Record.Score2nd + "')"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveBoxSize() {
  if (!db_) return;
  Keep(
      {"box", {Record.BoxSize}, "The warp field (BoxSize " + std::to_string(Record.BoxSize) + ")"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveFlatTimes(const FlatTimes& t, bool first, bool second) {
  if (!db_ || (!first && !second)) return;
  // The number of values must match the statement chosen below: both flags give three values for
  // "flat-123", `first` alone gives one for "flat-1", and `second` alone gives two for "flat-23".
  std::vector<Variant> values;
  if (first) values.emplace_back(t.Score1);
  if (second) {
    values.emplace_back(t.Score2);
    values.emplace_back(t.Score3);
  }
  Keep({first ? (second ? "flat-123" : "flat-1") : "flat-23", std::move(values),
        "The flat game's times (Score: 1st " + std::to_string(t.Score1) + "(s) - 2nd " +
            std::to_string(t.Score2) + "(s) " + std::to_string(t.Score3) + "(s))"});
  Flush(kShortTryMs);
}

// Clears only what is in memory. The journal and its counters are left to the caller, which lets
// Close forget the saves while their file stays for the next start.
void SettingsStore::ForgetKept() {
  kept_ = {};
  keptRound_.reset();
  saidKept_ = false;
}

// kept_ is sorted by part, not by time, hence the sort on the save number. The pointers lead into
// kept_ and hold only until the next Keep or ForgetKept.
std::vector<const SettingsStore::Write*> SettingsStore::KeptInOrder() const {
  std::vector<const Write*> order;
  for (const auto& w : kept_)
    if (w) order.push_back(&*w);
  std::sort(order.begin(), order.end(),
            [](const Write* a, const Write* b) { return a->order < b->order; });
  return order;
}

bool SettingsStore::Flush(int waitMs) {
  if (!Pending()) return true;
  // Taken before the attempt, so Retry counts its pause from the start of the last try, whether
  // that try came from a save or from Retry.
  lastTry_ = std::chrono::steady_clock::now();
  std::vector<clsDBConnection::Statement> statements;
  for (const Write* w : KeptInOrder())
    statements.push_back({StatementByKey(w->key)->sql, w->params});
  std::string why;
  bool done;
  {
    BusyWait wait(*db_, waitMs);
    done = db_->RunAllOrNone(statements, why);
  }
  if (done) {
    if (saidKept_) log_.Report("Quillmere: what was waiting is now stored in " + db_->File() + ".");
    ForgetKept();
    lastFailure_.clear();
    // The journal is cleared only after the transaction has landed. A kill between the two leaves
    // entries that set the same values again at the next start.
    if (journalOnDisk_ && journal_) journal_->Clear();
    journalOnDisk_ = false;
    journaled_ = 0;
    return true;
  }
  lastFailure_ = why;
  // On disk before the game goes on: a kill now loses nothing.
  if (saves_ > journaled_) WriteJournal();
  for (const Write* w : KeptInOrder()) {
    // Each save is said to be waiting once, however many retries follow.
    if (w->order <= saidUpTo_) continue;
    saidKept_ = true;
    log_.Report("Quillmere: " + w->what + " is waiting to be stored in " + db_->File() + " (" +
                why + "); " +
                (journalFailure_.empty()
                     ? "it is kept in " + journal_->File() +
                           ", tried again while the game runs and otherwise stored at the next "
                           "start."
                     : "it is tried again while the game runs, but could not be kept on disk (" +
                           journalFailure_ + ")."));
  }
  saidUpTo_ = saves_;
  return false;
}

std::vector<SaveJournal::Entry> SettingsStore::JournalEntries() const {
  std::vector<SaveJournal::Entry> out;
  for (const Write* w : KeptInOrder()) out.push_back({w->key, w->params});
  return out;
}

void SettingsStore::WriteJournal() {
  if (!journal_) return;
  std::string why;
  // Everything kept goes in, not just the newest save, so afterwards the journal is current up to
  // saves_. On failure the other two fields keep describing the last journal that was written.
  if (journal_->Write(JournalEntries(), why)) {
    journalOnDisk_ = true;
    journaled_ = saves_;
    journalFailure_.clear();
    return;
  }
  journalFailure_ = why;
}

void SettingsStore::Retry() {
  if (!db_ || !Pending()) return;
  // A try may wait 20 ms for a lock, so with 250 ms between tries the waiting takes less than a
  // tenth of the game's time.
  if (std::chrono::steady_clock::now() - lastTry_ < kRetryEvery) return;
  Flush(kShortTryMs);
}

bool SettingsStore::Pending() const {
  for (const auto& w : kept_)
    if (w) return true;
  return false;
}

void SettingsStore::Report(const std::string& what, const std::string& reason,
                           const std::string& tail) {
  // The connection's reasons name the file already; it is said once, up front.
  std::string why = reason;
  std::string file = " (" + db_->File() + ")";
  // The size test comes first because the subtraction would wrap around for a reason shorter than
  // the file's name.
  if (why.size() >= file.size() && why.compare(why.size() - file.size(), file.size(), file) == 0)
    why.resize(why.size() - file.size());
  std::string line = what + " could not be stored in " + db_->File() + ": " + why + tail;
  log_.Report("Quillmere: " + line);
  notStored_ += line + "\n";
}

std::string SettingsStore::Close() {
  if (!db_) return notStored_;
  // Drops the connection on every way out of this function, a raise included. It has to be the
  // last thing to happen, because Flush and Report still use db_.
  struct Closing {
    std::unique_ptr<clsDBConnection>& db;
    ~Closing() { db.reset(); }
  } closing{db_};
  if (Flush(kCloseWaitMs)) return notStored_;
  // The journal keeps them for the next start; the report says where they wait.
  const std::string kept =
      journalOnDisk_ && journaled_ == saves_
          ? "; it is kept in " + journal_->File() + " and stored at the next start"
          : std::string();
  for (const Write* w : KeptInOrder()) Report(w->what, lastFailure_, kept);
  ForgetKept();
  return notStored_;
}

bool SettingsStore::ReadSavedRound(SavedRound& out) {
  if (!db_) return false;
  // What is waiting to be written is what the database will hold.
  if (keptRound_ && keptRound_->Place) {
    out = *keptRound_;
    return true;
  }
  std::shared_ptr<Recordset> rs;
  bool read;
  {
    BusyWait wait(*db_, kShortTryMs);
    read = db_->rsQuery(rs,
                        "SELECT GainMode, SakeTime, MuseTime, WonTime, TooTime, LocX, LocY, "
                        "LocZ FROM Settings WHERE ID=1;");
  }
  if (!read || clsDBConnection::rsEnd(rs)) {
    clsDBConnection::rsClose(rs, true);
    return false;
  }
  // Everything is read before anything is handed out, so a bad column leaves `out` whole.
  StoredRound stored;
  stored.GainMode = static_cast<int16_t>(platform::CInt(rs->Fields("GainMode").ToDouble()));
  stored.SakeTime = rs->Fields("SakeTime").ToText();
  stored.MuseTime = rs->Fields("MuseTime").ToText();
  stored.WonTime = rs->Fields("WonTime").ToLong();
  stored.TooTime = rs->Fields("TooTime").ToLong();
  SavedRound round;
  round.Place = std::array<double, 3>{rs->Fields("LocX").ToDouble(), rs->Fields("LocY").ToDouble(),
                                      rs->Fields("LocZ").ToDouble()};
  clsDBConnection::rsClose(rs, true);
  // Stored a moment ago by this game: no time was closed since.
  std::string untrusted;
  round.Round = ResumeRound(stored, clock_->Now(), false, untrusted);
  if (!untrusted.empty())
    log_.Report("Quillmere: the stored round is not taken back: " + untrusted +
                ". No round is under way.");
  if (keptRound_) {
    // Only the round waits: its values, the stored place.
    std::optional<std::array<double, 3>> place = round.Place;
    // The waiting round is newer than the stored one, so it replaces what was just read; only the
    // place comes from the database.
    round = *keptRound_;
    round.Place = place;
  }
  out = round;
  return true;
}

bool SettingsStore::ReadFlatTimes(FlatTimes& out, std::string& why) {
  if (!db_) return false;
  std::shared_ptr<Recordset> rs;
  std::string failure;
  bool read;
  {
    FailureWatch watch(*db_);
    read = db_->rsQuery(rs, "SELECT Score1, Score2, Score3 FROM Settings WHERE ID=1;");
    // The reason is copied out while the watch still exists, as it ends with this block.
    failure = watch.Reason();
  }
  if (!read) {
    why = failure;
    clsDBConnection::rsClose(rs, true);
    return false;
  }
  // Starts as zeros, which is the answer when there is no record, and is copied to `out` only
  // after all three columns were read.
  FlatTimes times;
  if (!clsDBConnection::rsEnd(rs)) {
    times.Score1 = rs->Fields("Score1").ToLong();
    times.Score2 = rs->Fields("Score2").ToLong();
    times.Score3 = rs->Fields("Score3").ToLong();
  }
  clsDBConnection::rsClose(rs, true);
  out = times;
  return true;
}

std::shared_ptr<Recordset> SettingsStore::ReadRecord() {
  // Made up front, so the caller gets a recordset object even when no database is open.
  std::shared_ptr<Recordset> rs = std::make_shared<Recordset>();
  if (db_) db_->rsQuery(rs, "SELECT * FROM Settings WHERE ID=1;");
  return rs;
}

void SettingsStore::Backup(const std::string& folder) {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  BackupSettings(*db_, folder);
}

bool SettingsStore::Restore(const std::string& folder) {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  // Only the database is restored; Record and the kept saves are not touched, so the restored
  // values show in Record after the next Load.
  return RestoreSettings(*db_, folder, log_);
}

void SettingsStore::Reset() {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  // As with Restore, Record keeps its old values until it is loaded again.
  ResetSettings(*db_);
}

}  // namespace store
