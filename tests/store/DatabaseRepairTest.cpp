// A new database made by many starts at once ends whole; one without a usable record is kept
// aside and made anew; a held or healthy one, and a link, are left alone.
#include "store/DatabaseRepair.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/toolkit/RuntimeError.h"
#include "store/NewDatabase.h"
#include "store/SchemaText.h"
#include "support/SchemaDatabase.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// "rows:<count of ID 1> box:<BoxSize>", or the database's failure.
std::string RecordOf(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, "SELECT COUNT(*), MAX(BoxSize) FROM Settings WHERE ID=1", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    out = "rows:" + std::to_string(sqlite3_column_int(st, 0)) +
          " box:" + std::to_string(sqlite3_column_int(st, 1));
  else
    out = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Many processes, let go together through a pipe, each make the same new database: every round
// ends with one whole database of defaults and no temporary file of anyone's.
TEST(NewDatabase, StartsRacingToMakeItLeaveOneWholeDatabase) {
  constexpr int kRounds = 20, kStarts = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    support::TempDir dir("qm_race");
    const std::string db = dir.Str() + "/Quillmere.mdb";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[kStarts];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) {
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // ends when the parent closes its side: all start at once
        std::string why;
        _exit(store::CreateDatabase(store::BuiltInSchema(), db, why) ? 0 : 1);
      }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a start failed";
    }
    EXPECT_EQ(RecordOf(db), "rows:1 box:150000");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Quillmere.mdb"});
  }
}

// An existing database is never replaced by a new one.
TEST(NewDatabase, AnExistingDatabaseStays) {
  support::SchemaDatabase t;
  t.Exec("UPDATE Settings SET BoxSize=7;");
  std::string why;
  EXPECT_TRUE(store::CreateDatabase(store::BuiltInSchema(), t.File(), why)) << why;
  EXPECT_EQ(RecordOf(t.File()), "rows:1 box:7");
}

class DatabaseRepairTest : public ::testing::Test {
 protected:
  support::SchemaDatabase t;
  platform::Log log;
  const std::string now = "2026-12-18 10:15:00";
  const std::string aside = t.File() + ".broken-2026-12-18-101500";

  // Repairs with the report captured; answers what was said.
  std::string Repair(bool& made) {
    testing::internal::CaptureStderr();
    made = store::DatabaseRepair::RepairIfBroken(t.File(), log, now);
    return testing::internal::GetCapturedStderr();
  }
};

// Each kind of database without a usable record: the player's file is kept, byte for byte, under
// the dated name, a database of defaults takes its place, and the report names both.
TEST_F(DatabaseRepairTest, ABrokenDatabaseIsKeptAsideAndMadeAnew) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"no table", [&] { t.Exec("DROP TABLE Settings;"); }, "no such table: Settings"},
      {"no record 1", [&] { t.Exec("UPDATE Settings SET ID=2;"); }, "no record with ID 1"},
      {"empty file", [&] { std::ofstream(t.File(), std::ios::trunc); }, "no such table"},
      {"not a database",
       [&] { std::ofstream(t.File(), std::ios::trunc) << std::string(8192, 'x'); },
       "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(aside);
    t.Exec("DROP TABLE IF EXISTS Settings;");
    t.Exec(store::BuiltInSchema());
    c.make();
    const std::string before = ReadFile(t.File());
    EXPECT_EQ(store::DatabaseRepair::WhyBroken(t.File()).find(c.reason) != std::string::npos, true)
        << store::DatabaseRepair::WhyBroken(t.File());
    bool made = false;
    const std::string said = Repair(made);
    EXPECT_TRUE(made);
    EXPECT_EQ(ReadFile(aside), before) << "the player's file is kept as it was";
    EXPECT_EQ(RecordOf(t.File()), "rows:1 box:150000");
    EXPECT_NE(said.find(t.File() + " had no usable settings"), std::string::npos) << said;
    EXPECT_NE(said.find(aside), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_TRUE(store::DatabaseRepair::WhyBroken(t.File()).empty());
  }
}

// The dated name of an earlier repair is never written over.
TEST_F(DatabaseRepairTest, AnEarlierFileUnderTheDatedNameStays) {
  std::ofstream(aside) << "an earlier one";
  t.Exec("DROP TABLE Settings;");
  bool made = false;
  Repair(made);
  EXPECT_TRUE(made);
  EXPECT_EQ(ReadFile(aside), "an earlier one");
  EXPECT_NE(ReadFile(aside + "-2"), "");
  EXPECT_EQ(RecordOf(aside + "-2"), "no such table: Settings");
}

// A usable record, two rows, a database held by another program, a missing file and a folder in
// its place: nothing is broken, nothing is moved.
TEST_F(DatabaseRepairTest, UsableHeldOrUnjudgedDatabasesAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"usable", [] {}},
      {"two rows", [&] { t.Exec("INSERT INTO Settings (ID) VALUES (0);"); }},
      {"missing", [&] { fs::remove(t.File()); }},
      {"a folder",
       [&] {
         fs::remove(t.File());
         fs::create_directory(t.File());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::set<std::string> before = Names(t.Folder());
    bool made = true;
    EXPECT_EQ(Repair(made), "");
    EXPECT_FALSE(made);
    EXPECT_EQ(Names(t.Folder()), before);
  }
}

TEST_F(DatabaseRepairTest, AHeldDatabaseIsNotBroken) {
  const std::string before = ReadFile(t.File());
  support::HeldDatabase other(t.File());
  bool made = true;
  EXPECT_EQ(Repair(made), "");
  EXPECT_FALSE(made);
  other.Release();
  EXPECT_EQ(ReadFile(t.File()), before);
  EXPECT_FALSE(fs::exists(aside));
}

// A database that is a link is refused with 75 naming it, whatever it links to.
TEST_F(DatabaseRepairTest, ALinkedDatabaseIsRefused) {
  support::SchemaDatabase other;
  fs::remove(t.File());
  fs::create_symlink(other.File(), t.File());
  try {
    store::DatabaseRepair::RefuseLink(t.File());
    ADD_FAILURE() << "a linked database must be refused";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrPathAccess);
    EXPECT_NE(e.description.find(t.File() + " is a link"), std::string::npos) << e.description;
  }
  EXPECT_NO_THROW(store::DatabaseRepair::RefuseLink(other.File()));
}

}  // namespace
