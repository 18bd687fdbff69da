// The record's owner: saves are all or nothing, a held database never holds the game up and loses
// nothing, and a round that does not add up is not resumed.
#include "store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/system/Clock.h"
#include "rules/ScoreTexts.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/PassingWait.h"
#include "support/SchemaDatabase.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

using support::HeldDatabase;

// The round's columns and the place as one text, read outside the store.
std::string RoundColumns(const support::SchemaDatabase& db) {
  std::string out;
  for (const char* c : {"GainMode", "SakeTime", "MuseTime", "WonTime", "TooTime", "LocX", "LocY",
                        "LocZ", "DownTime"})
    out += std::string(c) + "=" + db.Column(c) + " ";
  return out;
}

// A file system whose writes fail from the K-th one on (journal and database alike), as a disk
// that fills up or goes away in the middle of a save would. Installed as the default while it
// lives, so the store's own connection uses it.
class FailingWrites {
 public:
  explicit FailingWrites(int failFrom) {
    real_ = sqlite3_vfs_find(nullptr);
    failFrom_ = failFrom;
    writes_ = 0;
    vfs_ = *real_;
    vfs_.zName = "failing-writes";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = Open;
    vfs_.pAppData = real_;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingWrites() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  static int Writes() { return writes_; }
  static bool Failed() { return writes_ >= failFrom_; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (++writes_ >= failFrom_) return SQLITE_IOERR_WRITE;
    return Real(f)->pMethods->xWrite(Real(f), data, n, at);
  }
  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out) {
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    int rc = real->xOpen(real, name, file->real, flags, out);
    if (!file->real->pMethods) {
      f->pMethods = nullptr;
      return rc;
    }
    // The real methods, with the writes counted and failed.
    static thread_local sqlite3_io_methods methods;
    methods = *file->real->pMethods;
    methods.xClose = [](sqlite3_file* g) { return Real(g)->pMethods->xClose(Real(g)); };
    methods.xRead = [](sqlite3_file* g, void* d, int n, sqlite3_int64 at) {
      return Real(g)->pMethods->xRead(Real(g), d, n, at);
    };
    methods.xWrite = Write;
    methods.xTruncate = [](sqlite3_file* g, sqlite3_int64 n) {
      return Failed() ? SQLITE_IOERR_TRUNCATE : Real(g)->pMethods->xTruncate(Real(g), n);
    };
    methods.xSync = [](sqlite3_file* g, int fl) {
      return Failed() ? SQLITE_IOERR_FSYNC : Real(g)->pMethods->xSync(Real(g), fl);
    };
    methods.xFileSize = [](sqlite3_file* g, sqlite3_int64* n) {
      return Real(g)->pMethods->xFileSize(Real(g), n);
    };
    methods.xLock = [](sqlite3_file* g, int l) { return Real(g)->pMethods->xLock(Real(g), l); };
    methods.xUnlock = [](sqlite3_file* g, int l) { return Real(g)->pMethods->xUnlock(Real(g), l); };
    methods.xCheckReservedLock = [](sqlite3_file* g, int* r) {
      return Real(g)->pMethods->xCheckReservedLock(Real(g), r);
    };
    methods.xFileControl = [](sqlite3_file* g, int op, void* a) {
      return Real(g)->pMethods->xFileControl(Real(g), op, a);
    };
    methods.xSectorSize = [](sqlite3_file* g) { return Real(g)->pMethods->xSectorSize(Real(g)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* g) {
      return Real(g)->pMethods->xDeviceCharacteristics(Real(g));
    };
    // No shared memory or memory mapping: the settings database keeps its rollback journal.
    methods.iVersion = 1;
    f->pMethods = &methods;
    return rc;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  static inline int failFrom_ = 0;
  static inline int writes_ = 0;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  support::SchemaDatabase db;
  platform::FakeClock clock{1'750'000'000};
  std::string Now(long offset = 0) const { return platform::FormatDateTime(clock.Now() + offset); }
};

// Every write of a save failing from the K-th on, for every K until the save goes through: the
// database, opened afresh as the next start would, holds the old record or the new one.
TEST_F(SettingsStoreTest, ASaveCutShortLeavesTheOldRecordOrTheNewOne) {
  db.Exec(
      "UPDATE Settings SET GainMode=0, SakeTime='', MuseTime='', LocX=1, LocY=2, LocZ=3, "
      "DownTime='';");
  const std::string before = RoundColumns(db);
  std::string after;
  bool sawOld = false, sawNew = false;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("writes fail from number " + std::to_string(k));
    bool failed;
    {
      FailingWrites failing(k);
      store::SettingsStore store;
      store.Open(db.File());
      store.Record.Round =
          rules::Round::Restored(rules::RoundState::WarpPitchBlack, std::nullopt,
                                 rules::At(clock.Now()), rules::Seconds{4}, rules::Seconds{5});
      store.Record.LocX = 15000;
      store.Record.LocY = 0;
      store.Record.LocZ = -15000;
      testing::internal::CaptureStderr();
      store.SaveEnd(true, Now(1));
      testing::internal::GetCapturedStderr();
      failed = FailingWrites::Failed();
      EXPECT_EQ(store.Pending(), failed);
      // The program dies here: nothing more is written, no rollback of its own reaches the disk.
    }
    const std::string now = RoundColumns(db);
    if (!failed) {
      after = now;
      EXPECT_NE(after, before);
      break;
    }
    ASSERT_LT(k, 200) << "the save never went through";
    if (now == before) {
      sawOld = true;
    } else {
      sawNew = true;
      EXPECT_NE(now.find("GainMode=1 "), std::string::npos) << now;
      EXPECT_NE(now.find("LocZ=-15000"), std::string::npos) << now;
      EXPECT_NE(now.find("DownTime=" + Now(1)), std::string::npos) << now;
    }
    // Back to the old record for the next K.
    db.Exec(
        "UPDATE Settings SET GainMode=0, SakeTime='', MuseTime='', WonTime=0, TooTime=0, "
        "LocX=1, LocY=2, LocZ=3, DownTime='';");
    ASSERT_EQ(RoundColumns(db), before);
  }
  EXPECT_TRUE(sawOld) << "no write failed before the commit";
  (void)sawNew;  // a failure after the commit point depends on the journal mode; either is whole
}

// Records a save cut in pieces could leave (before saves were whole, or edited by hand): the round
// is not resumed, it is stored idle, the scores stay, and it is said once.
TEST_F(SettingsStoreTest, ARoundThatDoesNotAddUpStartsIdleAndKeepsTheScores) {
  struct Case {
    const char* name;
    const char* set;
    bool trusted;
    const char* place;  // the place after the start
  } cases[] = {
      {"warp run without its clock start", "GainMode=1, MuseTime='', LocX=0, LocY=0, LocZ=0", false,
       "0 0 0"},
      {"pitch black without its clock start", "GainMode=3, MuseTime='later'", false, "5 0 -7"},
      {"penalty without its clock start", "GainMode=2, SakeTime=''", false, "5 0 -7"},
      {"no such round", "GainMode=9, MuseTime=:now", false, "5 0 -7"},
      {"a place beyond every field", "GainMode=1, MuseTime=:now, LocX=9e15", false, "0 0 0"},
      {"a clock start in the future", "GainMode=1, MuseTime=:tomorrow, DownTime=''", false,
       "5 0 -7"},
      {"a start without an end", "GainMode=2, SakeTime=:now, DownTime=''", false, "5 0 -7"},
      {"an end in the future", "GainMode=2, SakeTime=:now, DownTime=:tomorrow", false, "5 0 -7"},
      {"a warp run that adds up", "GainMode=1, MuseTime=:now, DownTime=:now", true, "5 0 -7"},
      {"a penalty that adds up", "GainMode=2, SakeTime=:now, DownTime=:now", true, "5 0 -7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string set = c.set;
    for (auto [name, offset] : {std::pair{":now", -30L}, std::pair{":tomorrow", 86400L}})
      for (size_t at; (at = set.find(name)) != std::string::npos;)
        set.replace(at, std::strlen(name), "'" + Now(offset) + "'");
    db.Exec(
        "UPDATE Settings SET Score1st='1st 500(s)', Score2nd='2nd 3(s) 4(s)', LocX=5, "
        "LocY=0, LocZ=-7, GainMode=0, SakeTime='', MuseTime='';");
    db.Exec("UPDATE Settings SET " + set + ";");
    const std::string stateBefore = db.Column("GainMode");
    store::SettingsStore store;
    store.Open(db.File());
    testing::internal::CaptureStderr();
    store.Load(clock);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.Record.Score1st, "1st 500(s)");
    EXPECT_EQ(db.Column("Score1st"), "1st 500(s)");
    EXPECT_EQ(db.Column("Score2nd"), "2nd 3(s) 4(s)");
    const std::string place = std::to_string(static_cast<long>(store.Record.LocX)) + " " +
                              std::to_string(static_cast<long>(store.Record.LocY)) + " " +
                              std::to_string(static_cast<long>(store.Record.LocZ));
    EXPECT_EQ(place, c.place);
    if (c.trusted) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(std::to_string(rules::StoredNumber(store.Record.Round.State())), stateBefore);
      EXPECT_EQ(db.Column("GainMode"), stateBefore);
    } else {
      EXPECT_FALSE(store.Record.Round.Running());
      EXPECT_EQ(db.Column("GainMode"), "0") << "the idle round is stored";
      EXPECT_NE(said.find("not resumed"), std::string::npos) << said;
      EXPECT_EQ(said.find("not resumed"), said.rfind("not resumed")) << "said once: " << said;
    }
    EXPECT_EQ(store.Close(), "");
  }
}

// A game's life as the store sees it, on one database and one clock, with kills where a crash
// could land: after the menu's save, after a finished round, after the end's save. The score the
// next finished round stores is the time really played, never the time the game was closed.
class PlayedGames {
 public:
  PlayedGames(const std::string& file, platform::FakeClock& clock) : file_(file), clock_(clock) {}
  void Start() {
    store_ = std::make_unique<store::SettingsStore>();
    store_->Open(file_);
    store_->Load(clock_);
  }
  void Wait(long seconds) { clock_.Advance(seconds); }
  rules::Round& Round() { return store_->Record.Round; }
  rules::TimePoint Now() const { return rules::At(clock_.Now()); }
  void Menu() { store_->SaveRound(true); }
  // The round rules of the 3D game, as the controls apply them.
  void Home() {
    const rules::RoundState state = Round().State();
    ASSERT_EQ(Round().Home(Now()), rules::RoundEvent::Home);
    if (state == rules::RoundState::WarpPitchBlack) {
      store_->Record.Score1st = rules::FirstScoreText(Round().LastPitchBlack());
      store_->SaveFirstScore();
    } else {
      store_->Record.Score2nd =
          rules::SecondScoreText(Round().LastPenalty(), Round().LastPitchBlack());
      store_->SaveSecondScore();
    }
  }
  void End() {
    store_->SaveEnd(true, platform::FormatDateTime(clock_.Now()));
    store_->Close();
    store_.reset();
  }
  void Kill() { store_.reset(); }  // nothing more is written

 private:
  std::string file_;
  platform::FakeClock& clock_;
  std::unique_ptr<store::SettingsStore> store_;
};

TEST_F(SettingsStoreTest, AfterAKillAnywhereTheNextScoreIsTheTimeReallyPlayed) {
  struct Case {
    const char* name;
    std::function<void(PlayedGames&)> play;
    const char* score1st;
    const char* score2nd;
  } cases[] = {
      {"killed after the menu's save in the penalty",
       [](PlayedGames& g) {
         g.Start(), g.End(), g.Wait(90);
         g.Start(), g.Round().StartRideOut(g.Now()), g.Wait(40), g.Menu(), g.Wait(7), g.Kill();
         g.Wait(300);
         g.Start();
         EXPECT_EQ(g.Round().PenaltyTime(g.Now()).count(), 40);
         g.Wait(5), g.Round().FarEnough(g.Now()), g.Wait(30), g.Home();
       },
       "1st 0(s)", "2nd 45(s) 30(s)"},
      {"killed after the menu's save in a warp run, twice",
       [](PlayedGames& g) {
         g.Start(), g.Round().StartWarp(g.Now()), g.Wait(20), g.Menu(), g.Kill(), g.Wait(60);
         g.Start(), g.Wait(10), g.Menu(), g.Wait(3), g.Kill(), g.Wait(1000);
         g.Start(), g.Wait(6), g.Home();
       },
       "1st 36(s)", "2nd 0(s) 0(s)"},
      {"killed after a finished ride-out",
       [](PlayedGames& g) {
         g.Start(), g.Round().StartRideOut(g.Now()), g.Wait(10), g.Round().FarEnough(g.Now());
         g.Wait(3), g.Home(), g.Kill(), g.Wait(30);
         g.Start();
         EXPECT_FALSE(g.Round().Running());
         g.Wait(50), g.End();
       },
       "1st 0(s)", "2nd 10(s) 3(s)"},
      {"killed after the end's save, started again later",
       [](PlayedGames& g) {
         g.Start(), g.Round().StartWarp(g.Now()), g.Wait(15), g.End(), g.Wait(86400);
         g.Start(), g.Wait(5), g.Kill(), g.Wait(100);
         g.Start(), g.Wait(2), g.Home();
       },
       "1st 17(s)", "2nd 0(s) 0(s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.Exec(
        "UPDATE Settings SET Score1st='1st 0(s)', Score2nd='2nd 0(s) 0(s)', GainMode=0, "
        "SakeTime='', MuseTime='', WonTime=0, TooTime=0, DownTime='';");
    PlayedGames games(db.File(), clock);
    c.play(games);
    EXPECT_EQ(db.Column("Score1st"), c.score1st);
    EXPECT_EQ(db.Column("Score2nd"), c.score2nd);
    EXPECT_EQ(db.Column("GainMode"), "0") << "a finished round is stored with its score";
  }
}

// The database held by another program while the game saves: the save costs one short try, the
// save is kept, and it lands once the database is let go, the newest values of each save.
TEST_F(SettingsStoreTest, ASaveUnderAHeldDatabaseWaitsAndLandsOnceItIsLetGo) {
  store::SettingsStore store;
  support::PassingWait wait;
  store.SetWaitClock(wait);
  store.Open(db.File());
  const std::string before = RoundColumns(db);
  HeldDatabase other(db.File());
  testing::internal::CaptureStderr();
  store.Record.Round.StartRideOut(rules::At(clock.Now()));
  store.Record.LocX = 100;
  store.SaveRound(true);
  store.Record.Score1st = "1st 8(s)";
  store.SaveFirstScore();
  store.Record.LocX = 200;  // a newer menu save replaces the kept one
  store.SaveRound(true);
  // Each save tried once, for its short wait and no longer: no frame waits out the close's wait.
  EXPECT_GT(wait.Slept(), milliseconds(0));
  EXPECT_LE(wait.Slept(), 3 * milliseconds(store::SettingsStore::kShortTryMs))
      << "three saves under a held database";
  EXPECT_TRUE(store.Pending());

  // Read back while it waits: the values being saved, not the stale ones of the file.
  store::SavedRound saved;
  ASSERT_TRUE(store.ReadSavedRound(saved));
  EXPECT_EQ(saved.Round.State(), rules::RoundState::Penalty);
  ASSERT_TRUE(saved.Place);
  EXPECT_EQ((*saved.Place)[0], 200);

  store.Retry();  // too soon, and still held
  EXPECT_TRUE(store.Pending());
  other.Release();
  EXPECT_EQ(RoundColumns(db), before);
  std::this_thread::sleep_for(store::SettingsStore::kRetryEvery + milliseconds(20));
  store.Retry();
  EXPECT_FALSE(store.Pending());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(db.Column("GainMode"), "2");
  EXPECT_EQ(db.Column("SakeTime"), Now());
  EXPECT_EQ(db.Column("LocX"), "200.0");
  EXPECT_EQ(db.Column("Score1st"), "1st 8(s)");
  EXPECT_NE(said.find("database is locked"), std::string::npos) << said;
  EXPECT_NE(said.find("now stored"), std::string::npos) << said;
  EXPECT_EQ(store.Close(), "");
}

// Still held at the close, past the bounded wait: every write that waited is named with the
// database's reason, on standard error and in the text for the box; nothing is half-written.
TEST_F(SettingsStoreTest, HeldPastTheCloseEveryWaitingWriteIsReported) {
  store::SettingsStore store;
  support::PassingWait wait;
  store.SetWaitClock(wait);
  store.Open(db.File());
  const std::string before = RoundColumns(db);
  HeldDatabase other(db.File());
  testing::internal::CaptureStderr();
  store.Record.Round.StartWarp(rules::At(clock.Now()));
  store.Record.Score2nd = "2nd 1(s) 2(s)";
  store.SaveSecondScore();
  store.SaveEnd(true, Now(5));
  const std::string box = store.Close();
  const std::string said = testing::internal::GetCapturedStderr();
  other.Release();
  EXPECT_EQ(RoundColumns(db), before);
  EXPECT_EQ(db.Column("Score2nd"), "2nd 0(s) 0(s)");
  for (const std::string& want :
       {std::string("The ride-out's score (Score2nd '2nd 1(s) 2(s)')"),
        std::string("The round (GainMode 1"), std::string("The position (0, 0, 0)"),
        std::string("The 3D game's end time (DownTime " + Now(5) + ")")}) {
    EXPECT_NE(box.find(want), std::string::npos) << want << " in " << box;
    EXPECT_NE(said.find(want), std::string::npos) << want << " in " << said;
  }
  // One line a write, each with the file and the database's reason.
  size_t lines = 0;
  for (size_t at = 0, end; (end = box.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
    EXPECT_NE(box.substr(at, end - at)
                  .find(") could not be stored in " + db.File() + ": database is locked"),
              std::string::npos)
        << box.substr(at, end - at);
  EXPECT_EQ(lines, 4u) << box;
  EXPECT_EQ(store.NotStored(), box);
  // The close waited its whole bound for the lock.
  EXPECT_GE(wait.Slept(), milliseconds(store::SettingsStore::kCloseWaitMs));
  EXPECT_LE(wait.Slept(), milliseconds(store::SettingsStore::kCloseWaitMs + 100));
}

// A lock let go while the close waits for it: the close's writes land, all of them, and nothing
// is reported.
TEST_F(SettingsStoreTest, ALockLetGoDuringTheClosesWaitLetsItsWritesLand) {
  for (int at : {1, 500, 1900}) {
    SCOPED_TRACE("let go after " + std::to_string(at) + " ms");
    db.Exec("UPDATE Settings SET Score2nd='2nd 0(s) 0(s)', DownTime=NULL;");
    store::SettingsStore store;
    support::PassingWait wait;
    store.SetWaitClock(wait);
    store.Open(db.File());
    auto other = std::make_unique<HeldDatabase>(db.File());
    testing::internal::CaptureStderr();
    store.Record.Score2nd = "2nd 3(s) 4(s)";
    store.SaveSecondScore();
    store.SaveEnd(true, Now(7));
    const milliseconds tried = wait.Slept();
    wait.After(tried + milliseconds(at), [&] { other.reset(); });
    const std::string box = store.Close();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(box, "");
    EXPECT_EQ(db.Column("Score2nd"), "2nd 3(s) 4(s)");
    EXPECT_EQ(db.Column("DownTime"), Now(7));
    EXPECT_LT(wait.Slept(), tried + milliseconds(at + 200))
        << "the close waited on after the lock went";
  }
}

// Held past the bounded wait at the 3D start: the game starts with the schema's defaults, says
// which values it could not read, and stores nothing of the round over the stored one until the
// player changes the round; a score is stored as any other save.
TEST_F(SettingsStoreTest, HeldAtTheStartTheGameStartsWithDefaultsAndKeepsTheStoredRound) {
  db.Exec("UPDATE Settings SET GainMode=2, SakeTime='" + Now(-60) + "', DownTime='" + Now(-30) +
          "', LocX=5, ScreenWidth=640, BoxSize=4000;");
  const std::string round = RoundColumns(db);
  store::SettingsStore store;
  support::PassingWait wait;
  store.SetWaitClock(wait);
  store.Open(db.File());
  auto other = std::make_unique<HeldDatabase>(db.File());
  testing::internal::CaptureStderr();
  store.LoadOrDefaults(clock);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LE(wait.Slept(), milliseconds(store::SettingsStore::kCloseWaitMs + 100));
  EXPECT_EQ(store.Record.ScreenWidth, 1024);
  EXPECT_EQ(store.Record.BoxSize, 150000);
  EXPECT_EQ(store.Record.RenderDevice, "OpenGL");
  EXPECT_FALSE(store.Record.Round.Running());
  for (const char* want :
       {"could not be read from", "database is locked", "ScreenWidth", "BoxSize", "GainMode"})
    EXPECT_NE(said.find(want), std::string::npos) << want << " in " << said;
  other.reset();
  // Idle in the menu and ended: the stored round, place and end stay.
  store.Record.LocX = 9;
  store.SaveRound(true);
  store.SaveEnd(true, Now(100));
  EXPECT_FALSE(store.Pending());
  EXPECT_EQ(RoundColumns(db), round);
  // A score is known: stored.
  store.Record.Score1st = "1st 3(s)";
  store.SaveFirstScore();
  EXPECT_EQ(db.Column("Score1st"), "1st 3(s)");
  // A round played: stored from then on.
  store.Record.Round.StartWarp(rules::At(clock.Now() + 200));
  store.SaveEnd(true, Now(300));
  EXPECT_EQ(db.Column("GainMode"), "1");
  EXPECT_EQ(db.Column("MuseTime"), Now(200));
  EXPECT_EQ(db.Column("DownTime"), Now(300));
  EXPECT_EQ(store.Close(), "");
  // Any other failure is still the start's error.
  db.Exec("DROP TABLE Settings;");
  store::SettingsStore broken;
  broken.Open(db.File());
  EXPECT_THROW(broken.LoadOrDefaults(clock), platform::RuntimeError);
}

// A row ahead of the record with ID 1 neither gives the flat game its times nor takes them.
TEST_F(SettingsStoreTest, TheFlatTimesAreTheRecordWithIdOnesAlone) {
  db.Exec("UPDATE Settings SET Score1=40, Score2=41, Score3=42;");
  db.Exec("INSERT INTO Settings (ID, Score1, Score2, Score3) VALUES (0, 7, 8, 9);");
  store::SettingsStore store;
  store.Open(db.File());
  store::FlatTimes times;
  std::string why;
  ASSERT_TRUE(store.ReadFlatTimes(times, why)) << why;
  EXPECT_EQ(times.Score1, 40);
  EXPECT_EQ(times.Score3, 42);
  store.SaveFlatTimes({3, 41, 42}, true, false);
  EXPECT_EQ(db.Column("Score1"), "3");
  EXPECT_EQ(db.Count("ID=0 AND Score1=7 AND Score2=8 AND Score3=9"), 1) << "the other row stays";
  EXPECT_EQ(store.Close(), "");
}

// The texts of the scores, made and cut in one place.
TEST(ScoreTexts, MadeAndCutAsThePageTakesThem) {
  EXPECT_EQ(rules::FirstScoreText(rules::Seconds{56}), "1st 56(s)");
  EXPECT_EQ(rules::SecondScoreText(rules::Seconds{12}, rules::Seconds{34}), "2nd 12(s) 34(s)");
  struct Case {
    const char *first, *second, *v1, *v2, *v3;
  } cases[] = {
      {"1st 56(s)", "2nd 12(s) 34(s)", "56", "12", "34"},
      {"", "2nd 7(s)", "", "7", "nd 7"},   // no ") ": from the second character
      {"1st (s(s))", "(", "(s)", "", ""},  // pieces meeting after a removal stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    store::ScoreTextValues v = store::CutScoreTexts(c.first, c.second);
    EXPECT_EQ(v.first, c.v1);
    EXPECT_EQ(v.penalty, c.v2);
    EXPECT_EQ(v.pitchBlack, c.v3);
  }
  EXPECT_THROW(store::CutScoreTexts("1st 1(s)", ""), std::exception);
}

}  // namespace
