// The Settings record's owner: saves as single transactions, kept and retried when refused.
#include "store/SettingsStore.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Settings.h"
#include "store/clsDBConnection.h"

namespace store {

namespace {

// One pass from left to right: pieces that meet after a removal are not removed again.
std::string RemoveAll(std::string text, const std::string& what) {
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos;) text.erase(p, what.size());
  return text;
}

std::string Number(double v) {
  std::ostringstream out;
  out << std::setprecision(17) << v;
  return out.str();
}

// A wait of its own for one step; the close's bounded wait is the connection's default.
struct BusyWait {
  BusyWait(clsDBConnection& db, int ms) : db(db) { db.SetBusyWait(ms); }
  ~BusyWait() { db.SetBusyWait(SettingsStore::kCloseWaitMs); }
  clsDBConnection& db;
};

}  // namespace

ScoreTextValues CutScoreTexts(const std::string& score1st, const std::string& score2nd) {
  ScoreTextValues v;
  v.first = RemoveAll(RemoveAll(score1st, "1st "), "(s)");
  size_t open = score2nd.find('(');
  if (open == std::string::npos) platform::Raise(platform::kErrInvalidCall);
  v.penalty = RemoveAll(score2nd.substr(0, open), "2nd ");
  size_t lastGap = score2nd.rfind(") ");
  std::string tail = lastGap == std::string::npos
                         ? score2nd.substr(std::min<size_t>(1, score2nd.size()))
                         : score2nd.substr(lastGap + 2);
  v.pitchBlack = RemoveAll(tail, "(s)");
  return v;
}

SettingsStore::SettingsStore(platform::Log log) : log_(std::move(log)) {}
SettingsStore::~SettingsStore() = default;

void SettingsStore::Open(const std::string& dbFile) {
  db_ = std::make_unique<clsDBConnection>(dbFile);
  if (waitClock_) db_->SetWaitClock(*waitClock_);
  ForgetKept();
}

void SettingsStore::SetWaitClock(const WaitClock& clock) {
  waitClock_ = &clock;
  if (db_) db_->SetWaitClock(clock);
}

std::string SettingsStore::File() const { return db_ ? db_->File() : std::string(); }

void SettingsStore::Load(const platform::Clock& clock) {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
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
  SaveRound(true);
}

void SettingsStore::Keep(Part part, Write write) {
  write.order = ++saves_;
  kept_[part] = std::move(write);
}

void SettingsStore::KeepRound(bool withPlace) {
  const SettingsRecord& r = Record;
  SavedRound round{r.Round, std::nullopt};
  const StoredRound s = ToStored(r.Round, clock_->Now());
  const int16_t gainMode = s.GainMode.value_or(0);
  Keep(kRoundPart,
       {"UPDATE Settings SET GainMode=?, WonTime=?, TooTime=?, SakeTime=?, MuseTime=?, "
        "DownTime=? WHERE ID=1;",
        {gainMode, s.WonTime, s.TooTime, s.SakeTime, s.MuseTime, s.DownTime},
        "The round (GainMode " + std::to_string(gainMode) + ", SakeTime '" + s.SakeTime +
            "', MuseTime '" + s.MuseTime + "', WonTime " + std::to_string(s.WonTime) +
            ", TooTime " + std::to_string(s.TooTime) + ", saved " + s.DownTime + ")"});
  if (withPlace) {
    round.Place = std::array<double, 3>{r.LocX, r.LocY, r.LocZ};
    Keep(kPlacePart,
         {"UPDATE Settings SET LocX=?, LocY=?, LocZ=? WHERE ID=1;",
          {r.LocX, r.LocY, r.LocZ},
          "The position (" + Number(r.LocX) + ", " + Number(r.LocY) + ", " + Number(r.LocZ) + ")"});
  } else if (keptRound_ && keptRound_->Place && kept_[kPlacePart]) {
    round.Place = keptRound_->Place;  // still waiting to be written
  }
  keptRound_ = round;
}

void SettingsStore::SaveRound(bool withPlace) {
  if (!db_) return;
  KeepRound(withPlace);
  Flush(kShortTryMs);
}

void SettingsStore::SaveEnd(bool withPlace, const std::string& downTime) {
  if (!db_) return;
  KeepRound(withPlace);
  SaveEndTime(downTime);
}

void SettingsStore::SaveEndTime(const std::string& downTime) {
  if (!db_) return;
  Keep(kEndPart, {"UPDATE Settings SET DownTime=? WHERE ID=1;",
                  {downTime},
                  "The 3D game's end time (DownTime " + downTime + ")"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveFirstScore() {
  if (!db_) return;
  KeepRound(false);
  Keep(kFirstPart, {"UPDATE Settings SET Score1st=? WHERE ID=1;",
                    {Record.Score1st},
                    "The warp run's score (Score1st '" + Record.Score1st + "')"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveSecondScore() {
  if (!db_) return;
  KeepRound(false);
  Keep(kSecondPart, {"UPDATE Settings SET Score2nd=? WHERE ID=1;",
                     {Record.Score2nd},
                     "The ride-out's score (Score2nd '" + Record.Score2nd + "')"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveBoxSize() {
  if (!db_) return;
  Keep(kBoxPart, {"UPDATE Settings SET BoxSize=? WHERE ID=1;",
                  {Record.BoxSize},
                  "The warp field (BoxSize " + std::to_string(Record.BoxSize) + ")"});
  Flush(kShortTryMs);
}

void SettingsStore::SaveFlatTimes(const FlatTimes& t, bool first, bool second) {
  if (!db_ || (!first && !second)) return;
  // Every row: the flat game has always kept its times in the whole table.
  std::string sql;
  std::vector<Variant> values;
  auto set = [&](const char* column, int32_t value) {
    sql += (sql.empty() ? "UPDATE Settings SET " : ", ") + std::string(column) + "=?";
    values.emplace_back(value);
  };
  if (first) set("Score1", t.Score1);
  if (second) {
    set("Score2", t.Score2);
    set("Score3", t.Score3);
  }
  Keep(kFlatPart, {sql + ";", std::move(values),
                   "The flat game's times (Score: 1st " + std::to_string(t.Score1) + "(s) - 2nd " +
                       std::to_string(t.Score2) + "(s) " + std::to_string(t.Score3) + "(s))"});
  Flush(kShortTryMs);
}

void SettingsStore::ForgetKept() {
  kept_ = {};
  keptRound_.reset();
  saidKept_ = false;
}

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
  lastTry_ = std::chrono::steady_clock::now();
  std::vector<clsDBConnection::Statement> statements;
  for (const Write* w : KeptInOrder()) statements.push_back({w->sql, w->params});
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
    return true;
  }
  lastFailure_ = why;
  if (!saidKept_) {
    saidKept_ = true;
    log_.Report("Quillmere: could not store in " + db_->File() + " yet (" + why +
                "); it is tried again while the game runs.");
  }
  return false;
}

void SettingsStore::Retry() {
  if (!db_ || !Pending()) return;
  if (std::chrono::steady_clock::now() - lastTry_ < kRetryEvery) return;
  Flush(kShortTryMs);
}

bool SettingsStore::Pending() const {
  for (const auto& w : kept_)
    if (w) return true;
  return false;
}

void SettingsStore::Report(const std::string& what, const std::string& reason) {
  // The connection's reasons name the file already; it is said once, up front.
  std::string why = reason;
  std::string file = " (" + db_->File() + ")";
  if (why.size() >= file.size() && why.compare(why.size() - file.size(), file.size(), file) == 0)
    why.resize(why.size() - file.size());
  std::string line = what + " could not be stored in " + db_->File() + ": " + why;
  log_.Report("Quillmere: " + line);
  notStored_ += line + "\n";
}

std::string SettingsStore::Close() {
  if (!db_) return notStored_;
  struct Closing {
    std::unique_ptr<clsDBConnection>& db;
    ~Closing() { db.reset(); }
  } closing{db_};
  if (Flush(kCloseWaitMs)) return notStored_;
  for (const Write* w : KeptInOrder()) Report(w->what, lastFailure_);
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
    read = db_->rsQuery(rs, "SELECT Score1, Score2, Score3 FROM Settings;");
    failure = watch.Reason();
  }
  if (!read) {
    why = failure;
    clsDBConnection::rsClose(rs, true);
    return false;
  }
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
  return RestoreSettings(*db_, folder, log_);
}

void SettingsStore::Reset() {
  if (!db_) platform::Raise(platform::kErrObjectNotSet, "No settings database is open");
  ResetSettings(*db_);
}

}  // namespace store
