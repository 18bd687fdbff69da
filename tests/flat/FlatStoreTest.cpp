// The three flat times: read at load and written at close through a real SQLite file.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "FlatFixture.h"
#include "store/SettingsStore.h"
#include "support/PassingWait.h"
#include "support/SchemaDatabase.h"

namespace flat {
namespace {

// The settings-database fixture of the store's tests, with the flat times of every row.
class SettingsFile : public support::SchemaDatabase {
 public:
  // "Score1 Score2 Score3" of every row, read outside the code under test.
  std::string Times() const {
    sqlite3* db = nullptr;
    sqlite3_open(File().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Score1, Score2, Score3 FROM Settings ORDER BY ID", -1, &st,
                       nullptr);
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!out.empty()) out += ";";
      out += std::to_string(sqlite3_column_int64(st, 0)) + " " +
             std::to_string(sqlite3_column_int64(st, 1)) + " " +
             std::to_string(sqlite3_column_int64(st, 2));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
};

class FlatStoreTest : public ::testing::Test {
 protected:
  platform::EventPump pump;
  platform::FakeClock clock{1'700'000'000};
  platform::Random random{1};
  SettingsFile settings;
};

TEST_F(FlatStoreTest, LoadReadsTheTimesAndTheLabelShowsThemOnTheFirstTick) {
  settings.Exec("UPDATE Settings SET Score1=95, Score2=40, Score3=61;");
  store::SettingsStore db;
  db.Open(settings.File());
  frmQuillmere form{pump, clock, random};
  form.Form_Load(&db);
  EXPECT_EQ(form.Score1, 95);
  EXPECT_EQ(form.Score2, 40);
  EXPECT_EQ(form.Score3, 61);
  form.Timer1_Timer();
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 95(s) - 2nd 40(s) 61(s)");
}

TEST_F(FlatStoreTest, FractionalTimesRoundHalvesToEven) {
  settings.Exec("UPDATE Settings SET Score1=2.5, Score2=3.5, Score3=-0.5;");
  store::SettingsStore db;
  db.Open(settings.File());
  frmQuillmere form{pump, clock, random};
  form.Form_Load(&db);
  EXPECT_EQ(form.Score1, 2);
  EXPECT_EQ(form.Score2, 4);
  EXPECT_EQ(form.Score3, 0);
}

TEST_F(FlatStoreTest, CloseStoresTheSecondsCountedSoFar) {
  settings.Exec("UPDATE Settings SET Score1=95, Score2=40, Score3=61;");
  {
    store::SettingsStore db;
    db.Open(settings.File());
    frmQuillmere form{pump, clock, random};
    form.Form_Load(&db);
    form.Picture1_KeyDown(50, 0);
    form.Timer1_Timer();
    form.Picture1_KeyUp(50, 0);
    clock.Advance(12);
    form.Timer1_Timer();
    form.Unload();
    form.Unload();  // once only
    EXPECT_TRUE(form.Unloaded());
  }
  EXPECT_EQ(settings.Times(), "95 12 0");
}

// A row beside the record with ID 1 (edited by hand, or another program's) keeps its own times.
TEST_F(FlatStoreTest, CloseUpdatesTheRecordWithIdOneAlone) {
  settings.Exec("INSERT INTO Settings (ID, Score1) VALUES (2, 5);");
  store::SettingsStore db;
  db.Open(settings.File());
  frmQuillmere form{pump, clock, random};
  form.Form_Load(&db);
  form.Score1 = 7;
  form.Score2 = 8;
  form.Score3 = 2147483647;
  form.Unload();
  EXPECT_EQ(settings.Times(), "7 8 2147483647;5 0 0");
}

TEST_F(FlatStoreTest, AnEmptyTableLeavesTheTimesAtZero) {
  settings.Exec("DELETE FROM Settings;");
  store::SettingsStore db;
  db.Open(settings.File());
  frmQuillmere form{pump, clock, random};
  form.Form_Load(&db);
  EXPECT_EQ(form.Score1, 0);
  EXPECT_EQ(form.Score2, 0);
  EXPECT_EQ(form.Score3, 0);
}

TEST_F(FlatStoreTest, AMissingDatabaseGivesZeroTimesAndTheWindowStillCloses) {
  const std::string missing = settings.Folder() + "Nothing.mdb";
  store::SettingsStore db;
  db.Open(missing);
  frmQuillmere form{pump, clock, random};
  testing::internal::CaptureStderr();
  form.Form_Load(&db);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("unable to open database file"), std::string::npos) << said;
  EXPECT_EQ(form.Score1, 0);
  EXPECT_EQ(form.Score2, 0);
  EXPECT_EQ(form.Score3, 0);
  form.Score1 = 3;
  form.Unload();
  EXPECT_TRUE(form.Unloaded());
  EXPECT_FALSE(db.Pending()) << "times that were never read and not played are not written";
  EXPECT_EQ(db.Close(), "");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

using support::HeldDatabase;

// The database held by another process while the game starts: the times cannot be read. At the
// close only the times a round of this session set may be written, never the zeros it started from.
TEST_F(FlatStoreTest, TimesThatCouldNotBeReadAreNeverOverwritten) {
  struct Case {
    const char* name;
    int key;  // 0: no round played
    const char* stored;
  } cases[] = {
      {"no round", 0, "77 88 99"},
      {"a warp run sets only the first time", 49, "3 88 99"},
      {"a ride-out sets only the second and third", 50, "77 3 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.Exec("UPDATE Settings SET Score1=77, Score2=88, Score3=99;");
    store::SettingsStore db;
    support::PassingWait wait;
    db.SetWaitClock(wait);
    db.Open(settings.File());
    frmQuillmere form{pump, clock, random};
    HeldDatabase other(settings.File());
    testing::internal::CaptureStderr();
    form.Form_Load(&db);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("database is locked"), std::string::npos) << said;
    EXPECT_GE(wait.Slept(), std::chrono::milliseconds(store::SettingsStore::kCloseWaitMs))
        << "the read gave up before its wait was out";
    EXPECT_EQ(form.Score1, 0);
    other.Release();
    if (c.key) {
      form.Picture1_KeyDown(c.key, 0);
      form.Timer1_Timer();
      form.Picture1_KeyUp(c.key, 0);
      clock.Advance(3);
      form.Timer1_Timer();
    }
    form.Unload();
    EXPECT_EQ(settings.Times(), c.stored);
  }
}

// The database held at the window's close: the times wait. Let go before the program's close,
// they land and nothing is said; held past it, the program says so, one line on standard error
// naming the times, the file and the database's reason, and the same line for the box.
TEST_F(FlatStoreTest, TimesRefusedAtTheCloseLandOrAreReported) {
  for (bool heldPastTheClose : {false, true}) {
    SCOPED_TRACE(heldPastTheClose ? "held past the close" : "let go before the close");
    settings.Exec("UPDATE Settings SET Score1=77, Score2=88, Score3=99;");
    store::SettingsStore db;
    support::PassingWait wait;
    db.SetWaitClock(wait);
    db.Open(settings.File());
    frmQuillmere form{pump, clock, random};
    form.Form_Load(&db);
    form.Score1 = 5;
    HeldDatabase other(settings.File());
    testing::internal::CaptureStderr();
    form.Unload();
    EXPECT_TRUE(db.Pending());
    if (!heldPastTheClose) other.Release();
    const std::string box = db.Close();
    const std::string said = testing::internal::GetCapturedStderr();
    other.Release();
    if (!heldPastTheClose) {
      EXPECT_EQ(box, "");
      EXPECT_EQ(settings.Times(), "5 88 99");
      continue;
    }
    EXPECT_EQ(settings.Times(), "77 88 99");
    for (const std::string& want :
         {std::string("Score: 1st 5(s)"), settings.File(), std::string("database is locked")}) {
      EXPECT_NE(said.find(want), std::string::npos) << "missing " << want << " in " << said;
      EXPECT_NE(box.find(want), std::string::npos) << "missing " << want << " in " << box;
    }
  }
}

TEST_F(FlatStoreTest, ATableWithoutTheColumnsLeavesTheTimesAtZero) {
  settings.Exec(
      "DROP TABLE Settings; CREATE TABLE Settings (ID INTEGER PRIMARY KEY); INSERT INTO Settings "
      "VALUES (1);");
  store::SettingsStore db;
  db.Open(settings.File());
  frmQuillmere form{pump, clock, random};
  form.Form_Load(&db);
  EXPECT_EQ(form.Score1, 0);
  form.Unload();
  EXPECT_TRUE(form.Unloaded());
}

}  // namespace
}  // namespace flat
