// Saves the database refused survive the program: kept on disk, stored by the next start, and a
// journal that is not the store's own is set aside whole, never run.
#include "store/SaveJournal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/Clock.h"
#include "store/SettingsStore.h"
#include "support/PassingWait.h"
#include "support/SchemaDatabase.h"

namespace {

namespace fs = std::filesystem;
using store::SaveJournal;
using store::Variant;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every kind of value, texts with line breaks, the journal's own words and any byte, come back
// as they went in.
TEST(SaveJournal, WhatIsWrittenIsReadBackExactly) {
  support::SchemaDatabase t;
  SaveJournal journal(t.File());
  EXPECT_EQ(journal.File(), t.File() + ".pending");
  std::vector<SaveJournal::Entry> entries{
      {"first", {Variant("1st 12(s)")}},
      {"round",
       {Variant(int64_t{-3}), Variant(int64_t{9'000'000'000}), Variant(),
        Variant(std::string("a\nend\nsave x 1\n", 15)), Variant(std::string("\0\xff'", 3))}},
      {"place", {Variant(0.1), Variant(-1e308), Variant(5e-324)}},
      {"box", {Variant(true), Variant(false)}},
  };
  std::string why;
  ASSERT_TRUE(journal.Write(entries, why)) << why;
  struct stat st {};
  ASSERT_EQ(stat(journal.File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<SaveJournal::Entry> back;
  ASSERT_EQ(journal.Read(back, why), SaveJournal::Found::Entries) << why;
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].key, entries[i].key);
    EXPECT_EQ(back[i].values, entries[i].values) << "entry " << i;
  }
  EXPECT_FALSE(fs::exists(journal.File() + ".new"));
  journal.Clear();
  EXPECT_EQ(journal.Read(back, why), SaveJournal::Found::Nothing);
}

// Anything that is not a whole journal of this form is malformed as a whole.
TEST(SaveJournal, AnythingButAWholeJournalIsMalformed) {
  const std::string good = SaveJournal::Format({{"first", {Variant("1st 5(s)")}}});
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 4)},
      {"more after its end", good + "save first 1\nT1:x\n"},
      {"no header", good.substr(good.find('\n') + 1)},
      {"SQL for a key", "quillmere-pending 1\nentries 1\nsave DELETE;FROM 0\nend\n"},
      {"a text longer than the file", "quillmere-pending 1\nentries 1\nsave first 1\nT99:x\nend\n"},
      {"an unknown kind of value", "quillmere-pending 1\nentries 1\nsave first 1\nX1\nend\n"},
      {"a number with more after it",
       "quillmere-pending 1\nentries 1\nsave box 1\nI12 OR 1\nend\n"},
      {"more entries than it holds", "quillmere-pending 1\nentries 2\nsave box 1\nI1\nend\n"},
      {"too many values", "quillmere-pending 1\nentries 1\nsave box 99999\nend\n"},
      {"too large", good + std::string(SaveJournal::kMaxBytes, ' ')},
  };
  support::SchemaDatabase t;
  SaveJournal journal(t.File());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(journal.File(), std::ios::binary | std::ios::trunc) << c.text;
    std::vector<SaveJournal::Entry> back;
    std::string why;
    EXPECT_EQ(journal.Read(back, why), SaveJournal::Found::Malformed);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(back.empty()) << "nothing is handed out of a malformed journal";
  }
  // A link is not followed, even to a good journal.
  fs::remove(journal.File());
  std::ofstream(t.Folder() + "elsewhere") << good;
  fs::create_symlink(t.Folder() + "elsewhere", journal.File());
  std::vector<SaveJournal::Entry> back;
  std::string why;
  EXPECT_EQ(journal.Read(back, why), SaveJournal::Found::Malformed);
  EXPECT_EQ(why, "it is a link");
}

class WaitingSavesTest : public ::testing::Test {
 protected:
  support::SchemaDatabase db;
  platform::FakeClock clock{1'750'000'000};
  support::PassingWait wait;
  std::string Journal() const { return db.File() + ".pending"; }

  // A start after a crash: a new store on the same file stores what waits; answers what it said.
  std::string NextStart() {
    store::SettingsStore next;
    next.SetWaitClock(wait);
    next.Open(db.File());
    testing::internal::CaptureStderr();
    next.StoreWaiting(clock);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(next.Close(), "");
    return said;
  }
};

// Every save the game makes, refused by a held database: on disk before the save returns, said
// by name and value, and after the game is killed the next start stores it in one go and removes
// the journal.
TEST_F(WaitingSavesTest, EverySaveRefusedIsKeptOnDiskAndStoredByTheNextStart) {
  struct Case {
    const char* name;
    std::function<void(store::SettingsStore&)> save;
    std::vector<std::pair<const char*, const char*>> stored;  // column, value read back
    const char* said;
  } cases[] = {
      {"warp run's score",
       [](store::SettingsStore& s) {
         s.Record.Score1st = "1st 12(s)";
         s.SaveFirstScore();
       },
       {{"Score1st", "1st 12(s)"}},
       "The warp run's score (Score1st '1st 12(s)') is waiting"},
      {"ride-out's score",
       [](store::SettingsStore& s) {
         s.Record.Score2nd = "2nd 3(s) 4(s)";
         s.SaveSecondScore();
       },
       {{"Score2nd", "2nd 3(s) 4(s)"}},
       "The ride-out's score (Score2nd '2nd 3(s) 4(s)') is waiting"},
      {"round, place and end",
       [](store::SettingsStore& s) {
         s.Record.Round = rules::Round::Restored(
             rules::RoundState::Penalty, rules::At(*platform::ParseDateTime("2026-01-02 03:04:05")),
             std::nullopt, rules::Seconds{17}, rules::Seconds{0});
         s.Record.LocX = 0.1;
         s.Record.LocZ = -250.5;
         s.SaveEnd(true, "2026-01-02 03:09:05");
       },
       {{"GainMode", "2"},
        {"SakeTime", "2026-01-02 03:04:05"},
        {"WonTime", "17"},
        {"LocX", "0.1"},
        {"LocZ", "-250.5"},
        {"DownTime", "2026-01-02 03:09:05"}},
       "The 3D game's end time (DownTime 2026-01-02 03:09:05) is waiting"},
      {"warp field",
       [](store::SettingsStore& s) {
         s.Record.BoxSize = 4000;
         s.SaveBoxSize();
       },
       {{"BoxSize", "4000"}},
       "The warp field (BoxSize 4000) is waiting"},
      {"flat warp time",
       [](store::SettingsStore& s) {
         s.SaveFlatTimes({12, 0, 0}, true, false);
       },
       {{"Score1", "12"}},
       "The flat game's times (Score: 1st 12(s)"},
      {"flat ride-out times",
       [](store::SettingsStore& s) {
         s.SaveFlatTimes({0, 8, 9}, false, true);
       },
       {{"Score2", "8"}, {"Score3", "9"}},
       "2nd 8(s) 9(s)) is waiting"},
      {"flat times, all three",
       [](store::SettingsStore& s) {
         s.SaveFlatTimes({5, 6, 7}, true, true);
       },
       {{"Score1", "5"}, {"Score2", "6"}, {"Score3", "7"}},
       "is waiting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.Exec("DROP TABLE Settings;");
    db.Exec(ReadFile(QM_SCHEMA_FILE));
    {
      support::HeldDatabase other(db.File());
      // The game in a process of its own, killed once the save returned: nothing of its ending
      // runs. What it said comes back through a pipe.
      int said[2];
      ASSERT_EQ(pipe(said), 0);
      pid_t game = fork();
      if (game == 0) {
        close(said[0]);
        dup2(said[1], 2);
        store::SettingsStore store;
        store.SetWaitClock(wait);
        store.Open(db.File());
        c.save(store);
        raise(SIGKILL);
      }
      close(said[1]);
      std::string text;
      char buf[512];
      for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
      close(said[0]);
      int status = 0;
      waitpid(game, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      EXPECT_NE(text.find(c.said), std::string::npos) << text;
      EXPECT_NE(text.find("kept in " + Journal()), std::string::npos) << text;
      ASSERT_TRUE(fs::exists(Journal())) << "on disk before the game goes on";
    }
    for (const auto& [column, value] : c.stored) EXPECT_NE(db.Column(column), value) << column;
    const std::string said = NextStart();
    for (const auto& [column, value] : c.stored) EXPECT_EQ(db.Column(column), value) << column;
    EXPECT_NE(said.find("now stored in " + db.File()), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(Journal())) << "stored, so gone";
  }
}

// A retry that stores clears the journal; a close that cannot store leaves it, says where, and the
// next start stores it.
TEST_F(WaitingSavesTest, TheJournalLivesExactlyAsLongAsASaveWaits) {
  store::SettingsStore store;
  store.SetWaitClock(wait);
  store.Open(db.File());
  auto other = std::make_unique<support::HeldDatabase>(db.File());
  testing::internal::CaptureStderr();
  store.SaveFlatTimes({3, 0, 0}, true, false);
  ASSERT_TRUE(fs::exists(Journal()));
  other.reset();
  std::this_thread::sleep_for(store::SettingsStore::kRetryEvery + std::chrono::milliseconds(20));
  store.Retry();
  EXPECT_FALSE(store.Pending());
  EXPECT_FALSE(fs::exists(Journal())) << "a stored retry clears it";
  EXPECT_EQ(db.Column("Score1"), "3");

  other = std::make_unique<support::HeldDatabase>(db.File());
  store.Record.Score1st = "1st 44(s)";
  store.SaveFirstScore();
  const std::string box = store.Close();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(box.find("The warp run's score (Score1st '1st 44(s)') could not be stored"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("kept in " + Journal() + " and stored at the next start"), std::string::npos)
      << box;
  ASSERT_TRUE(fs::exists(Journal()));
  other.reset();
  NextStart();
  EXPECT_EQ(db.Column("Score1st"), "1st 44(s)");
  EXPECT_FALSE(fs::exists(Journal()));
}

// Still held at the next start: the saves stay kept and in the journal, and land when let go.
TEST_F(WaitingSavesTest, HeldAtTheNextStartTheyWaitOn) {
  std::string why;
  ASSERT_TRUE(SaveJournal(db.File()).Write({{"first", {Variant("1st 9(s)")}}}, why)) << why;
  store::SettingsStore next;
  next.SetWaitClock(wait);
  next.Open(db.File());
  auto other = std::make_unique<support::HeldDatabase>(db.File());
  testing::internal::CaptureStderr();
  next.StoreWaiting(clock);
  EXPECT_LE(wait.Slept(), std::chrono::milliseconds(store::SettingsStore::kShortTryMs));
  EXPECT_TRUE(next.Pending());
  EXPECT_TRUE(fs::exists(Journal()));
  other.reset();
  EXPECT_EQ(next.Close(), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("still waiting"), std::string::npos) << said;
  EXPECT_EQ(db.Column("Score1st"), "1st 9(s)");
  EXPECT_FALSE(fs::exists(Journal()));
}

// A journal in the right form that asks for what the game never saves, or for a value its column
// cannot hold, is set aside whole and nothing of it is stored, not even its good entries.
TEST_F(WaitingSavesTest, AJournalTheStoreDidNotWriteIsSetAsideWhole) {
  struct Case {
    const char* name;
    std::vector<SaveJournal::Entry> entries;
    const char* why;
  } cases[] = {
      {"an unknown statement",
       {{"box", {Variant(int64_t{1})}}, {"drop-table", {Variant("x")}}},
       "names no save the game makes"},
      {"too few values",
       {{"box", {Variant(int64_t{1})}}, {"place", {Variant(1.0)}}},
       "1 values for 3"},
      {"a value its column cannot take",
       {{"box", {Variant(int64_t{1})}}, {"round", {Variant("DROP"), 0, 0, "", "", ""}}},
       "GainMode"},
      {"a text too long for its column",
       {{"box", {Variant(int64_t{1})}}, {"first", {Variant(std::string(300, 'x'))}}},
       "Score1st"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(db.Folder()))
      if (e.path().filename().string().find(".pending") != std::string::npos) fs::remove(e.path());
    std::string why;
    ASSERT_TRUE(SaveJournal(db.File()).Write(c.entries, why)) << why;
    const std::string before = db.Dump();
    const std::string journal = ReadFile(Journal());
    const std::string said = NextStart();
    EXPECT_EQ(db.Dump(), before) << "nothing of it is stored";
    std::string stamp = platform::FormatDateTime(clock.Now());  // "YYYY-MM-DD HH:MM:SS"
    stamp =
        stamp.substr(0, 10) + "-" + stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2);
    const std::string aside = Journal() + ".bad-" + stamp;
    EXPECT_EQ(ReadFile(aside), journal) << aside;
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_NE(said.find("it is kept as " + aside), std::string::npos) << said;
  }
}

}  // namespace
