// Loading the Settings record, and the backup, restore and reset switches, on real files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Files.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Settings.h"
#include "support/ExpectError.h"
#include "support/PassingWait.h"
#include "support/SchemaDatabase.h"

using support::ExpectError;

namespace {

// Any stat() failure counts as absence. stat() also follows links, so a link whose target is gone
// is reported as missing; a check on the link itself needs lstat().
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// GoogleTest builds a new fixture object for each test, so edits made to the record in one test do
// not reach the next through these members.
class SettingsTest : public ::testing::Test {
 protected:
  // Must be declared before db_: members are initialised in declaration order, and db_ takes its
  // path from t_.File().
  support::SchemaDatabase t_;
  // A fixed moment in June 2025. Tests derive "an hour ago" or "tomorrow" from clock_.Now() and
  // give the same clock to LoadSettings, so elapsed times can be compared to the exact second.
  platform::FakeClock clock_{1'750'000'000};
  // Opened on the same file that t_ works on, so what t_.Exec() changes is what the store
  // functions then read, and t_.Dump() and t_.Count() show what they wrote.
  store::clsDBConnection db_{t_.File()};
  // Reused when a test loads several times, so a later load has to overwrite what an earlier one
  // left here.
  store::SettingsRecord record_;
  // Where this process writes a backup before it is renamed into place.
  std::string TempBackup() const {
    // Has to match the name BackupSettings builds, process id included. If the two drifted apart,
    // a plain "does not exist" check would pass without testing anything; the link test would
    // notice, because the link it plants would stay behind.
    return t_.Folder() + "backup.ini." + std::to_string(getpid()) + ".tmp";
  }
};

}  // namespace

// The record is loaded exactly as the schema creates it. A null in a column the game reads would
// raise, so reaching the checks already shows that the defaults fill those columns.
TEST_F(SettingsTest, DefaultRecordLoadsWithoutNulls) {
  store::LoadSettings(db_, record_, clock_);
  EXPECT_EQ(record_.MouseSensitivity, 3);
  EXPECT_EQ(record_.ScreenWidth, 1024);
  EXPECT_EQ(record_.ScreenHeight, 768);
  EXPECT_EQ(record_.RenderDevice, "OpenGL");
  EXPECT_EQ(record_.ViewDistance, 60000.0f);
  EXPECT_EQ(record_.FogDistance, 30000.0f);
  EXPECT_FALSE(record_.WireFrame);
  EXPECT_TRUE(record_.SoundEnabled);
  EXPECT_EQ(record_.Score1st, "1st 0(s)");
  EXPECT_EQ(record_.Score2nd, "2nd 0(s) 0(s)");
  EXPECT_EQ(record_.BoxSize, 150000);
  EXPECT_EQ(record_.Round.State(), rules::RoundState::Idle);
  EXPECT_FALSE(record_.Round.PenaltyStart());
  EXPECT_FALSE(record_.Round.PitchBlackStart());
}

// Sets values that tell conversions apart: a half for the rounding, a coordinate too fine for a
// float, a size beyond 16 bits and a yes/no value written as True.
TEST_F(SettingsTest, LoadConvertsEachColumnFromItsOwnPlace) {
  t_.Exec(
      "UPDATE Settings SET MouseSensitivity=2.5, GainMode=0, WonTime=12, TooTime=34, "
      "LocX=1.5, LocY=-2.25, LocZ=3000000.125, BoxSize=2000000, WireFrame=True WHERE ID=1;");
  store::LoadSettings(db_, record_, clock_);
  // 2.5 lies midway between 2 and 3 and goes to the even one, 2. Rounding halves upward would give
  // 3, and so would a different default left unread.
  EXPECT_EQ(record_.MouseSensitivity, 2) << "halves round to even";
  EXPECT_EQ(record_.Round.LastPenalty().count(), 12);
  EXPECT_EQ(record_.Round.LastPitchBlack().count(), 34);
  EXPECT_EQ(record_.LocX, 1.5);
  EXPECT_EQ(record_.LocY, -2.25);
  // 3000000.125 is 24000001 eighths, an odd number above 2^24, so a float cannot hold it. The
  // check fails if the coordinate passes through single precision on its way.
  EXPECT_EQ(record_.LocZ, 3000000.125);
  EXPECT_EQ(record_.BoxSize, 2000000);
  EXPECT_TRUE(record_.WireFrame);
}

// Every member from its own column, none from another; the columns the 3D game does not keep (the
// flat game's times) are not read at all, so even a null there does not stop it.
TEST_F(SettingsTest, EveryMemberComesFromItsOwnColumn) {
  // The numbers and texts all differ, so two columns read in each other's place show up as a wrong
  // value. The fractions are halves and quarters, which float and double hold exactly, so plain
  // equality works below.
  t_.Exec(
      "UPDATE Settings SET MouseSensitivity=1, ScreenWidth=2, ScreenHeight=3, RenderDevice='d', "
      "ViewDistance=4.5, FogDistance=5.5, FogColor=6.5, WireFrame=True, SoundEnabled=False, "
      "Score1st='s1', Score2nd='s2', Score1=NULL, Score2=NULL, Score3=NULL, GainMode=7, "
      "MuseTime='2025-01-02 03:04:05', WonTime=8, SakeTime='2025-06-07 08:09:10', TooTime=9, "
      "DownTime='', LocX=10.25, LocY=11.25, LocZ=12.25, BoxSize=13 WHERE ID=1;");
  // A round the game does not have is not resumed; its clocks come back stopped.
  EXPECT_EQ(store::LoadSettings(db_, record_, clock_), "GainMode 7 is no round the game has");
  EXPECT_EQ(record_.MouseSensitivity, 1);
  EXPECT_EQ(record_.ScreenWidth, 2);
  EXPECT_EQ(record_.ScreenHeight, 3);
  EXPECT_EQ(record_.RenderDevice, "d");
  EXPECT_EQ(record_.ViewDistance, 4.5f);
  EXPECT_EQ(record_.FogDistance, 5.5f);
  EXPECT_EQ(record_.FogColor, 6.5f);
  EXPECT_TRUE(record_.WireFrame);
  EXPECT_FALSE(record_.SoundEnabled);
  EXPECT_EQ(record_.Score1st, "s1");
  EXPECT_EQ(record_.Score2nd, "s2");
  // An unknown state becomes Idle, but the load still completes: the clocks and the members that
  // follow are filled from their columns.
  EXPECT_EQ(record_.Round.State(), rules::RoundState::Idle);
  // The time columns pair up crosswise: MuseTime is the pitch black start and TooTime the last
  // pitch black, while SakeTime is the penalty start and WonTime the last penalty.
  EXPECT_EQ(record_.Round.PitchBlackStart(),
            rules::At(*platform::ParseDateTime("2025-01-02 03:04:05")));
  EXPECT_EQ(record_.Round.LastPenalty().count(), 8);
  EXPECT_EQ(record_.Round.PenaltyStart(),
            rules::At(*platform::ParseDateTime("2025-06-07 08:09:10")));
  EXPECT_EQ(record_.Round.LastPitchBlack().count(), 9);
  EXPECT_EQ(record_.LocX, 10.25);
  EXPECT_EQ(record_.LocY, 11.25);
  EXPECT_EQ(record_.LocZ, 12.25);
  EXPECT_EQ(record_.BoxSize, 13);
}

// DownTime marks when the game stopped. The time from then until the load must not count towards a
// running round, so a round's age after loading is DownTime minus its start.
TEST_F(SettingsTest, RoundClocksStandStillWhileTheGameIsDown) {
  std::time_t now = clock_.Now();
  std::string hourAgo = platform::FormatDateTime(now - 3600);
  std::string tenMinutesAgo = platform::FormatDateTime(now - 600);
  std::string twoHoursAgo = platform::FormatDateTime(now - 7200);
  // Values bind to the question marks by position. GainMode 2 is a penalty, which runs on
  // SakeTime; MuseTime is set here for the second half of the test.
  db_.dbQuery("UPDATE Settings SET GainMode=2, SakeTime=?, MuseTime=?, DownTime=? WHERE ID=1;",
              {hourAgo, twoHoursAgo, tenMinutesAgo});
  // An empty result means that nothing was refused; otherwise LoadSettings returns the reason.
  EXPECT_EQ(store::LoadSettings(db_, record_, clock_), "");
  EXPECT_EQ(record_.Round.State(), rules::RoundState::Penalty);
  // Started 3600 seconds ago and stopped 600 seconds ago: 3600 - 600 = 3000 seconds played.
  // Counting the time the game was down would give 3600.
  EXPECT_EQ(record_.Round.PenaltyTime(rules::At(now)).count(), 3000);
  // The record itself keeps its times.
  EXPECT_EQ(t_.Count("DownTime='" + tenMinutesAgo + "' AND SakeTime='" + hourAgo + "'"), 1);

  // GainMode 3 runs on MuseTime. The first load wrote no shifted times back, so DownTime is still
  // ten minutes ago and the age is 7200 - 600 = 6600 seconds. The finished penalty's 12 seconds
  // must survive beside the running clock.
  t_.Exec("UPDATE Settings SET GainMode=3, WonTime=12;");
  EXPECT_EQ(store::LoadSettings(db_, record_, clock_), "");
  EXPECT_EQ(record_.Round.PitchBlackTime(rules::At(now)).count(), 6600);
  EXPECT_EQ(record_.Round.LastPenalty().count(), 12);
}

// Stored clocks a hand, another program or a crash of an older game could leave: none is resumed
// (the round starts idle, the scores stay) and the value refused is named.
TEST_F(SettingsTest, AStoredClockThatCannotBeTrustedIsNotResumedAndNamesTheValue) {
  const std::time_t now = clock_.Now();
  const std::string minuteAgo = platform::FormatDateTime(now - 60);
  const std::string halfMinuteAgo = platform::FormatDateTime(now - 30);
  const std::string tomorrow = platform::FormatDateTime(now + 86400);
  // Each row spoils one part of an otherwise resumable round, its state, its start or its end, so
  // the refusal can be tied to that one value.
  struct Case {
    const char* name;
    // A negative number stands for NULL in this table and is never stored as such.
    int16_t state;
    // NULL and the empty text are separate cases, as both can stand in the column, and both must
    // be refused where a running round needs the time.
    std::optional<std::string> start, down;  // none: NULL
    // The column name that the returned message has to begin with.
    const char* named;
  } cases[] = {
      {"a start tomorrow", 1, tomorrow, halfMinuteAgo, "MuseTime"},
      {"a start in the year 100", 1, "0100-01-01 00:00:00", halfMinuteAgo, "MuseTime"},
      {"a start in 1899", 3, "1899-12-30 00:00:00", halfMinuteAgo, "MuseTime"},
      {"a start in 9999", 1, "9999-12-31 23:59:59", halfMinuteAgo, "MuseTime"},
      {"a start that is a word", 2, "soon", halfMinuteAgo, "SakeTime"},
      {"a start that is NULL", 2, std::nullopt, halfMinuteAgo, "SakeTime"},
      {"a start without an end", 1, minuteAgo, "", "DownTime"},
      {"an end that is NULL", 2, minuteAgo, std::nullopt, "DownTime"},
      {"an end in the year 100", 1, minuteAgo, "0100-01-01 00:00:00", "DownTime"},
      {"an end tomorrow", 2, minuteAgo, tomorrow, "DownTime"},
      {"a start after the end", 1, halfMinuteAgo, minuteAgo, "MuseTime"},
      {"no round the game has", 9, minuteAgo, halfMinuteAgo, "GainMode"},
      {"a round state that is NULL", -1, minuteAgo, halfMinuteAgo, "GainMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the start that belongs to the state counts: SakeTime for state 2, MuseTime for the
    // others. A bad value in the wrong column would not be looked at.
    const char* startColumn = c.state == 2 ? "SakeTime" : "MuseTime";
    // The column name is joined into the text because SQL parameters can stand for values, not for
    // names. It comes from the two constants above.
    db_.dbQuery("UPDATE Settings SET Score1st='1st 500(s)', GainMode=?, " +
                    std::string(startColumn) + "=?, DownTime=? WHERE ID=1;",
                {c.state < 0 ? store::Variant() : store::Variant(c.state),
                 c.start ? store::Variant(*c.start) : store::Variant(),
                 c.down ? store::Variant(*c.down) : store::Variant()});
    const std::string why = store::LoadSettings(db_, record_, clock_);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the column name, not merely whether it contains it.
    EXPECT_EQ(why.rfind(c.named, 0), 0u) << why;
    EXPECT_FALSE(record_.Round.Running());
    EXPECT_EQ(record_.Score1st, "1st 500(s)");
    // The cases alternate between the two start columns, so both are emptied to keep a start from
    // one case out of the next. GainMode and DownTime need no clearing, as the next update sets
    // them anyway.
    t_.Exec("UPDATE Settings SET SakeTime='', MuseTime='';");
  }
  // The same round with its end in place is resumed.
  db_.dbQuery("UPDATE Settings SET GainMode=1, MuseTime=?, DownTime=? WHERE ID=1;",
              {minuteAgo, halfMinuteAgo});
  // The counterpart to the refusals: a start 60 seconds ago and an end 30 seconds ago are accepted
  // and give a round that is 30 seconds old.
  EXPECT_EQ(store::LoadSettings(db_, record_, clock_), "");
  EXPECT_EQ(record_.Round.PitchBlackTime(rules::At(now)).count(), 30);
}

TEST_F(SettingsTest, UnreadableRecordRaises) {
  t_.Exec("UPDATE Settings SET FogDistance=NULL WHERE ID=1;");
  // 94 is Visual Basic's "Invalid use of Null". A null setting stops the load, unlike a bad round
  // clock, which is only reported in the result.
  ExpectError(94, [&] { store::LoadSettings(db_, record_, clock_); });
  // A start that is no date (no round runs on it here) does not stop the game.
  t_.Exec("UPDATE Settings SET FogDistance=1, SakeTime='soon', DownTime='2026-01-01 00:00:00';");
  // DownTime here lies after the fixed clock, which would be refused for a running round. With the
  // round idle neither time is needed, so nothing is reported and the unreadable start comes back
  // empty.
  EXPECT_EQ(store::LoadSettings(db_, record_, clock_), "");
  EXPECT_FALSE(record_.Round.PenaltyStart());
  t_.Exec("DELETE FROM Settings;");
  // 3021 is ADO's error for having no current record. Load and backup both raise it when the row
  // is gone, and the backup must do so before it leaves a backup.ini behind.
  ExpectError(3021, [&] { store::LoadSettings(db_, record_, clock_); });
  ExpectError(3021, [&] { store::BackupSettings(db_, t_.Folder()); });
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));
}

TEST_F(SettingsTest, BackupWritesOneUpdateStatement) {
  t_.Exec("UPDATE Settings SET RenderDevice='Soft', ViewDistance=12345.5 WHERE ID=1;");
  store::BackupSettings(db_, t_.Folder());
  std::string text = platform::ReadWholeFile(t_.Folder() + "backup.ini");
  // The column order and the spelling of the text are fixed here up to ViewDistance; the tail
  // below fixes its end.
  EXPECT_EQ(text.rfind("UPDATE Settings SET MouseSensitivity=3, ScreenWidth=1024, "
                       "ScreenHeight=768, RenderDevice='Soft', ViewDistance=12345.5, ",
                       0),
            0u)
      << text;
  // Whole coordinates are written without a fraction, so LocX appears as 0 and not as 0.0.
  const std::string tail = ", LocX=0, LocY=0, LocZ=0, BoxSize=150000 WHERE ID=1;";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("WireFrame=False, SoundEnabled=True, "), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // "ID=1;" is five characters, so the first match standing at size - 5 means it is the one in the
  // WHERE clause and no assignment to ID comes before it.
  EXPECT_EQ(text.find("ID=1", 0), text.size() - 5) << "ID is not assigned";
  EXPECT_FALSE(FileExists(TempBackup()));

  // A second backup replaces the first.
  t_.Exec("UPDATE Settings SET RenderDevice='Other' WHERE ID=1;");
  store::BackupSettings(db_, t_.Folder());
  EXPECT_NE(platform::ReadWholeFile(t_.Folder() + "backup.ini").find("RenderDevice='Other'"),
            std::string::npos);
}

// A round trip through the file, judged by comparing dumps of the table, so columns not named in
// the test are covered as well.
TEST_F(SettingsTest, BackupThenRestoreBringsBackNullsAndQuotes) {
  // In SQL a doubled quote is one quote inside the text. The RenderDevice value would end its
  // literal early and become a DELETE if the backup wrote the quote undoubled, and -0.1 has no
  // exact binary form, so enough digits must be written to get the same double back.
  t_.Exec(
      "UPDATE Settings SET Score1st='1st it''s 5(s)', SakeTime=NULL, LocX=-0.1, "
      "Score2=77, WireFrame=True, "
      "RenderDevice='x''); DELETE FROM Settings; --' WHERE ID=1;");
  std::string before = t_.Dump();
  store::BackupSettings(db_, t_.Folder());

  // SakeTime goes from NULL to a date, so the restore has to write the NULL back and cannot simply
  // skip empty columns.
  t_.Exec(
      "UPDATE Settings SET Score1st='changed', SakeTime='2026-01-01 00:00:00', LocX=9, "
      "Score2=1, WireFrame=False, RenderDevice='' WHERE ID=1;");
  // Makes sure the record really changed; without this, a restore that did nothing would pass the
  // comparison below.
  ASSERT_NE(t_.Dump(), before);
  EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
  EXPECT_EQ(t_.Dump(), before);
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));

  // The second restore finds no file: error 53, database untouched.
  try {
    // A missing file raises, while a file that is present but unusable makes the call return
    // false. Callers have to handle both outcomes.
    store::RestoreSettings(db_, t_.Folder());
    ADD_FAILURE() << "a restore without backup.ini must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_EQ(e.description, "File not found: " + t_.Folder() + "backup.ini");
  }
  EXPECT_EQ(t_.Dump(), before);
}

TEST_F(SettingsTest, RejectedRestoreKeepsTheFileAndTheRecord) {
  // SQLite itself would run several of these texts, such as the subquery, the hex number or the
  // update without WHERE; the restore has to turn them down by its own reading. Column names are
  // compared without regard to case, so Score1 and score1 count as the same column given twice.
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"unknown column", "UPDATE Settings SET NoSuchColumn=1 WHERE ID=1;"},
      {"empty value of an old backup",
       "UPDATE Settings SET MouseSensitivity=, ScreenWidth=1 WHERE ID=1;"},
      {"not an update", "DELETE FROM Settings;"},
      {"a second statement", "UPDATE Settings SET Score1=9 WHERE ID=1; DELETE FROM Settings;"},
      // The file is read as values, never run: nothing beyond plain values of the known columns.
      {"the key", "UPDATE Settings SET ID=5 WHERE ID=1;"},
      {"a subquery", "UPDATE Settings SET Score1=(SELECT 5) WHERE ID=1;"},
      {"a function", "UPDATE Settings SET Score1st=upper('x') WHERE ID=1;"},
      {"an expression", "UPDATE Settings SET Score1=1+1 WHERE ID=1;"},
      {"another record", "UPDATE Settings SET Score1=9 WHERE ID=2;"},
      {"every record", "UPDATE Settings SET Score1=9;"},
      {"a comment hiding the end", "UPDATE Settings SET Score1=9 WHERE ID=1 OR 1=1 --;"},
      {"a column twice", "UPDATE Settings SET Score1=9, score1=8 WHERE ID=1;"},
      {"an open quote", "UPDATE Settings SET Score1st='1st 5(s) WHERE ID=1;"},
      {"a hex number", "UPDATE Settings SET Score1=0x10 WHERE ID=1;"},
  };
  std::string before = t_.Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case puts its own text over the last one, because a refused restore leaves the file
    // where it was.
    platform::WriteWholeFile(t_.Folder() + "backup.ini", c.text);
    // GoogleTest allows one stderr capture at a time, so each capture is fetched again before the
    // next pass of the loop starts another.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store::RestoreSettings(db_, t_.Folder()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("backup.ini"), std::string::npos) << err;
    EXPECT_EQ(platform::ReadWholeFile(t_.Folder() + "backup.ini"), c.text);
    EXPECT_EQ(t_.Dump(), before);
  }
}

TEST_F(SettingsTest, HandEditedRestoreSetsTheValuesItHolds) {
  // Any case, any blanks, no semicolon, a few columns only: the rest of the record stays.
  platform::WriteWholeFile(
      t_.Folder() + "backup.ini",
      "update settings set screenwidth = 800 ,RenderDevice='It''s; --' ,\r\n"
      "LocX=-1.5e3, LocY=+2, WireFrame=true, SakeTime=NULL, Score1=' 7' where id = 1 \n");
  EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));
  // typeof() shows the storage type, which an equality test alone could hide: the text ' 7' must
  // arrive as the integer 7. ScreenHeight and BoxSize are not in the file and must keep their
  // defaults.
  EXPECT_EQ(
      t_.Count("ScreenWidth=800 AND typeof(ScreenWidth)='integer' AND RenderDevice='It''s; --' AND "
               "LocX=-1500 AND LocY=2 AND WireFrame=1 AND SakeTime IS NULL AND Score1=7 AND "
               "typeof(Score1)='integer' AND ScreenHeight=768 AND BoxSize=150000"),
      1)
      << t_.Dump();
}

// A value the game could not read back as its column's type would end the next start in an error:
// the whole file is refused, each such value named, and nothing of it is applied.
TEST_F(SettingsTest, ARestoreValueOfTheWrongTypeIsRefused) {
  // The numeric rows sit just outside the limits: 2147483647.5 rounds to the even 2147483648, one
  // past the top of 32 bits; 3.5e38 exceeds the largest float, about 3.4e38; and 1e309 exceeds the
  // range of a double. The 256-byte text is one more than RenderDevice takes.
  struct Case {
    const char* what;
    std::string assignments;
    // A list, because the restore reports all the bad values of a file together and does not stop
    // at the first.
    std::vector<const char*> named;
  } cases[] = {
      {"words in the flat game's score and the width",
       "Score1='abc', ScreenWidth='wide'",
       {"Score1", "ScreenWidth"}},
      {"a 16-bit column one past its top", "GainMode=32768", {"GainMode"}},
      {"a 16-bit column one below its bottom", "GainMode=-32769", {"GainMode"}},
      {"a 32-bit column one past its top", "MouseSensitivity=2147483648", {"MouseSensitivity"}},
      {"a 32-bit column one below its bottom", "BoxSize=-2147483649", {"BoxSize"}},
      {"a fraction that rounds past the top", "WonTime=2147483647.5", {"WonTime"}},
      {"a single past its largest", "ViewDistance=3.5e38", {"ViewDistance"}},
      {"a number in a text that is out of range", "LocX='1e309'", {"LocX"}},
      {"a word in a number column", "FogColor='far'", {"FogColor"}},
      {"an empty text in a number column", "TooTime=''", {"TooTime"}},
      {"a word in a yes/no column", "WireFrame='yes'", {"WireFrame"}},
      {"an empty text in a yes/no column", "SoundEnabled=''", {"SoundEnabled"}},
      {"a text one byte too long",
       "RenderDevice='" + std::string(256, 'x') + "'",
       {"RenderDevice"}},
      {"a clock start that is no date", "MuseTime='soon'", {"MuseTime"}},
      {"a number for a date", "SakeTime=5", {"SakeTime"}},
      {"a day that does not exist", "DownTime='2026-02-30 10:00:00'", {"DownTime"}},
      {"one bad value among good ones", "ScreenWidth=800, Score2='x', LocY=1", {"Score2"}},
  };
  std::string before = t_.Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "UPDATE Settings SET " + c.assignments + " WHERE ID=1;";
    platform::WriteWholeFile(t_.Folder() + "backup.ini", text);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store::RestoreSettings(db_, t_.Folder()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("backup.ini"), std::string::npos) << err;
    for (const char* column : c.named)
      EXPECT_NE(err.find(std::string(column) + " must be"), std::string::npos) << err;
    EXPECT_EQ(platform::ReadWholeFile(t_.Folder() + "backup.ini"), text);
    // In the last case ScreenWidth=800 and LocY=1 are good values next to a bad one, and they must
    // not reach the record either.
    EXPECT_EQ(t_.Dump(), before);
  }
  // The record is still one the game starts with.
  store::LoadSettings(db_, record_, clock_);
  // Still the default and not the 800 from the last file, seen this time through the loader.
  EXPECT_EQ(record_.ScreenWidth, 1024);
}

// Values that fit their column in another form are taken, and stored as the column's type.
TEST_F(SettingsTest, ARestoreValueInAnotherFormIsStoredAsItsColumnsType) {
  struct Case {
    const char* assignment;
    // SQL text placed in a count over the record, so it can check the storage type as well as the
    // value.
    const char* stored;  // a condition on the record
  } cases[] = {
      {"Score1='12'", "Score1=12 AND typeof(Score1)='integer'"},
      {"LocZ=' -2.5e3'", "LocZ=-2500 AND typeof(LocZ)='real'"},
      {"WonTime=2147483646.5", "WonTime=2147483646.5"},  // read as 2147483646, halves to even
      {"GainMode=-32768", "GainMode=-32768"},
      {"WireFrame='true'", "WireFrame=1"},
      {"SoundEnabled=0", "SoundEnabled=0"},
      {"RenderDevice=5", "RenderDevice='5' AND typeof(RenderDevice)='text'"},
      {"SakeTime='2026-01-31'", "SakeTime='2026-01-31'"},
      {"MuseTime=''", "MuseTime=''"},
      {"LocX=NULL", "LocX IS NULL"},  // the schema lets every column be empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    platform::WriteWholeFile(t_.Folder() + "backup.ini",
                             std::string("UPDATE Settings SET ") + c.assignment + " WHERE ID=1;");
    EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
    // WonTime keeps its fraction in the database; the rounding happens only when the game loads
    // it. The other rows check that a text, a number or a yes/no word has been turned into the
    // column's own type.
    EXPECT_EQ(t_.Count(c.stored), 1) << t_.Dump();
    EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));
  }
}

// Whatever setupbackup writes of a record the game can load, setuprestore takes back exactly:
// every column at an edge of its type.
TEST_F(SettingsTest, ABackupOfExtremeValuesRestoresExactly) {
  // Fills the text to exactly 255 bytes, the longest accepted. The start is 29 bytes long, so a
  // quote comes first and then the byte E9 by turns. That byte followed by a quote is not valid
  // UTF-8, so the bytes must pass through unchanged, and the doubled quotes make the text in the
  // file longer than the limit on the value.
  std::string device = "x'); DELETE FROM Settings; --";
  while (device.size() < 255) device += device.size() % 2 ? '\'' : '\xE9';
  // The values bind by position and must stay in the order of the columns. The lowest 32-bit
  // number is spelled -2147483647 - 1 because 2147483648 does not fit an int before the minus is
  // applied. The float limits are widened to double, which holds them exactly.
  db_.dbQuery(
      "UPDATE Settings SET MouseSensitivity=?, ScreenWidth=?, ScreenHeight=?, RenderDevice=?, "
      "ViewDistance=?, FogDistance=?, FogColor=?, WireFrame=?, SoundEnabled=?, Score1st=?, "
      "Score2nd=?, Score1=?, Score2=?, Score3=?, GainMode=?, MuseTime=?, WonTime=?, SakeTime=?, "
      "TooTime=?, DownTime=?, LocX=?, LocY=?, LocZ=?, BoxSize=? WHERE ID=1;",
      {int32_t{-2147483647 - 1},
       int32_t{2147483647},
       0,
       device,
       static_cast<double>(std::numeric_limits<float>::max()),
       static_cast<double>(std::numeric_limits<float>::denorm_min()),
       -static_cast<double>(std::numeric_limits<float>::max()),
       true,
       false,
       "",
       "2nd 5(s) 0(s)",
       int32_t{2147483647},
       int32_t{-2147483647 - 1},
       -1,
       int16_t{-32768},
       "9999-12-31 23:59:59",
       2147483646.5,
       "2025-06-01",
       int16_t{32767},
       "",
       std::numeric_limits<double>::max(),
       -std::numeric_limits<double>::denorm_min(),
       0.1,
       2000000});
  const std::string before = t_.Dump();
  // Checks that the awkward text really was stored; otherwise the comparison after the restore
  // could succeed on a harmless value.
  ASSERT_NE(before.find("RenderDevice=3:x'); DELETE"), std::string::npos) << before;
  store::BackupSettings(db_, t_.Folder());

  // Puts the defaults in place of the extreme values, so the later match with the old dump can
  // come only from the file.
  store::ResetSettings(db_);
  ASSERT_NE(t_.Dump(), before);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
  // A successful restore prints nothing, not even a remark on values at the edge of their range.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(t_.Dump(), before);
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));

  store::LoadSettings(db_, record_, clock_);
  EXPECT_EQ(record_.MouseSensitivity, -2147483647 - 1);
  EXPECT_EQ(record_.ViewDistance, std::numeric_limits<float>::max());
  EXPECT_FALSE(record_.Round.Running()) << "GainMode -32768 is no round";
  // 2147483646.5 rounds to the even 2147483646 and so still fits; the same half above 2147483647
  // would not.
  EXPECT_EQ(record_.Round.LastPenalty().count(), 2147483646);
  EXPECT_EQ(record_.RenderDevice, device);
  EXPECT_EQ(record_.LocX, std::numeric_limits<double>::max());
}

TEST_F(SettingsTest, RestoreWithoutTheRecordKeepsTheFile) {
  store::BackupSettings(db_, t_.Folder());
  const std::string backup = platform::ReadWholeFile(t_.Folder() + "backup.ini");
  t_.Exec("DELETE FROM Settings WHERE ID=1;");
  testing::internal::CaptureStderr();
  // An UPDATE that matches no row is not an error in SQL, so the restore has to notice that
  // nothing was changed. Taking it for success would delete the only copy of the settings.
  EXPECT_FALSE(store::RestoreSettings(db_, t_.Folder()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ID 1"), std::string::npos) << err;
  EXPECT_EQ(platform::ReadWholeFile(t_.Folder() + "backup.ini"), backup);
  // Once the record is back, the same file restores and goes.
  store::ResetSettings(db_);
  EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));
}

TEST_F(SettingsTest, ResetReplacesOrCreatesTheRecord) {
  t_.Exec("UPDATE Settings SET ScreenWidth=640, Score1=12 WHERE ID=1;");
  // A second row shows whether the reset limits its DELETE to ID 1.
  t_.Exec("INSERT INTO Settings (ID, Score1) VALUES (2, 99);");
  store::ResetSettings(db_);
  EXPECT_EQ(t_.Count("ID=1 AND ScreenWidth=1024 AND Score1=0 AND BoxSize=150000"), 1);
  EXPECT_EQ(t_.Count("ID=2 AND Score1=99"), 1) << "only the record with ID 1 is replaced";

  t_.Exec("DELETE FROM Settings WHERE ID=1;");
  // With the row gone there is nothing to delete, and the reset must still insert the defaults.
  store::ResetSettings(db_);
  EXPECT_EQ(t_.Count("ID=1"), 1);
  store::LoadSettings(db_, record_, clock_);
  EXPECT_EQ(record_.ScreenWidth, 1024);
}

// A reset is both statements or neither: a write that fails after the DELETE (injected by a
// trigger) or a database that is not one leaves the old record and raises with the reason.
TEST_F(SettingsTest, AFailedResetLeavesTheOldRecordAndSaysWhy) {
  t_.Exec("UPDATE Settings SET ScreenWidth=640, Score1=77 WHERE ID=1;");
  // RAISE(ABORT) undoes only the failing INSERT and leaves the transaction open with the DELETE in
  // it. The old row comes back only if the reset rolls the whole transaction back.
  t_.Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON Settings BEGIN SELECT RAISE(ABORT, 'injected write "
      "failure'); END;");
  std::string before = t_.Dump();
  try {
    store::ResetSettings(db_);
    ADD_FAILURE() << "a failed reset must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_NE(e.description.find("injected write failure"), std::string::npos) << e.description;
    EXPECT_NE(e.description.find(t_.File()), std::string::npos) << e.description;
  }
  EXPECT_EQ(t_.Dump(), before);

  // Garbage in place of the database.
  support::SchemaDatabase garbage;
  { std::ofstream(garbage.File(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); }
  // The stream above lives in its own block, so the garbage has been written and the file closed
  // before the connection is used.
  store::clsDBConnection bad(garbage.File());
  try {
    store::ResetSettings(bad);
    ADD_FAILURE() << "a reset of a garbage file must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_NE(e.description.find("not a database"), std::string::npos) << e.description;
  }
  // Read as plain bytes, since SQLite cannot open it: the reset must not have replaced or repaired
  // the file.
  std::ifstream in(garbage.File(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

// What the database said, and which file, reach the error report instead of ADO's bare 3704.
TEST_F(SettingsTest, ErrorsCarryTheFileAndTheDatabasesReason) {
  // "-" marks the missing file because the empty string is a case of its own. SQLite takes a file
  // of no bytes for a valid, empty database, so that case fails only when the Settings table is
  // looked up.
  struct Case {
    const char* name;
    std::string contents;  // of the file in place of the database; "-" for none at all
    const char* reason;
  } cases[] = {
      {"missing", "-", "unable to open database file"},
      {"corrupt", std::string(8192, '\x5a'), "file is not a database"},
      {"empty", "", "no such table: Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::SchemaDatabase other;
    if (c.contents == "-")
      std::remove(other.File().c_str());
    else
      std::ofstream(other.File(), std::ios::binary | std::ios::trunc) << c.contents;
    // Built outside the try block, so making a connection to a bad file must not raise; the error
    // is expected on first use.
    store::clsDBConnection db(other.File());
    // The unary plus turns each lambda, which captures nothing, into a plain function pointer.
    // Both then have the same type, which the braced list needs for the loop.
    for (auto run :
         {+[](store::clsDBConnection&d, const std::string&) {
            store::SettingsRecord record;
            platform::FakeClock clock;
            store::LoadSettings(d, record, clock);
          },
          +[](store::clsDBConnection&d, const std::string&f) { store::BackupSettings(d, f); }}) {
      try {
        run(db, other.Folder());
        ADD_FAILURE() << "expected 3704";
      } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number, 3704);
        EXPECT_NE(e.description.find("Operation is not allowed when the object is closed."),
                  std::string::npos);
        // For the missing file this also shows that opening does not create it; a newly made empty
        // database would report the missing table instead.
        EXPECT_NE(e.description.find(c.reason), std::string::npos) << e.description;
        EXPECT_NE(e.description.find(other.File()), std::string::npos) << e.description;
      }
    }
  }
}

TEST_F(SettingsTest, ARestoreAgainstALockedDatabaseSaysItIsLocked) {
  // Taken before the lock is set, so that only the restore meets it.
  store::BackupSettings(db_, t_.Folder());
  support::PassingWait wait;
  // Hands db_ the object it waits through, so that Slept() can show below how long the restore
  // kept trying.
  db_.SetWaitClock(wait);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(t_.File().c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a second connection keeps db_ from writing. It is held until after
  // the restore returns, so no retry can succeed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store::RestoreSettings(db_, t_.Folder()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GE(wait.Slept(), std::chrono::milliseconds(2000)) << "the restore gave up before its wait";
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_NE(err.find("database is locked"), std::string::npos) << err;
  // A lock passes, so the backup has to remain for another try.
  EXPECT_TRUE(FileExists(t_.Folder() + "backup.ini"));
}

// The backup's temporary file is made anew, never written through what lies at its name: a
// dangling link there would otherwise carry the backup out of the folder.
TEST_F(SettingsTest, BackupNeverWritesThroughALinkAtItsTemporaryName) {
  const std::string outside = t_.Folder() + "outside/elsewhere.ini";
  // The folder exists but the target does not, so opening the link for writing would succeed and
  // create elsewhere.ini. Without the folder such a write would fail, and the test would prove
  // nothing.
  mkdir((t_.Folder() + "outside").c_str(), 0755);
  ASSERT_EQ(symlink(outside.c_str(), TempBackup().c_str()), 0);
  store::BackupSettings(db_, t_.Folder());
  EXPECT_FALSE(FileExists(outside));
  EXPECT_EQ(platform::ReadWholeFile(t_.Folder() + "backup.ini").rfind("UPDATE Settings SET ", 0),
            0u);
  struct stat st;
  // lstat() looks at the link itself. With FileExists() a link left dangling would look like no
  // file at all.
  EXPECT_NE(lstat(TempBackup().c_str(), &st), 0) << "no temporary file is left";
}

TEST_F(SettingsTest, ABackupBeginningWithAByteOrderMarkRestores) {
  // EF BB BF is the UTF-8 byte order mark that some editors put at the start of a file. The text
  // can follow \xBF directly because U is not a hex digit; a letter from A to F would be read as
  // part of the escape.
  platform::WriteWholeFile(t_.Folder() + "backup.ini",
                           "\xEF\xBB\xBFUPDATE Settings SET ScreenWidth=800 WHERE ID=1;");
  EXPECT_TRUE(store::RestoreSettings(db_, t_.Folder()));
  EXPECT_EQ(t_.Count("ScreenWidth=800"), 1);
  EXPECT_FALSE(FileExists(t_.Folder() + "backup.ini"));
}

// A huge unknown word in the file is quoted cut short in the message, not echoed whole.
TEST_F(SettingsTest, AHugeUnknownWordIsQuotedShort) {
  std::string word(5'000'000, 'Q');
  platform::WriteWholeFile(t_.Folder() + "backup.ini",
                           "UPDATE Settings SET " + word + "=1 WHERE ID=1;");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store::RestoreSettings(db_, t_.Folder()));
  std::string err = testing::internal::GetCapturedStderr();
  // The limit covers the whole output, so the five million characters cannot slip in through
  // another part of the message. The true length is given as a number instead.
  EXPECT_LT(err.size(), 1000u);
  EXPECT_NE(err.find("\"QQQQ"), std::string::npos) << err;
  EXPECT_NE(err.find("5000000 characters"), std::string::npos) << err;
  EXPECT_NE(err.find("backup.ini"), std::string::npos) << err;
}
