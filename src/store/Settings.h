// Loading the Settings record, and the backup, restore and reset switches.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "rules/Round.h"
#include "store/SettingsRecord.h"
#include "store/clsDBConnection.h"

namespace store {

// The round's columns as they are stored.
struct StoredRound {
  std::optional<int16_t> GainMode = 0;  // none: NULL
  std::string SakeTime;                 // start of the penalty clock, a date-time text or empty
  std::string MuseTime;                 // start of the pitch black clock
  int32_t WonTime = 0;                  // seconds of the last penalty clock
  int32_t TooTime = 0;                  // seconds of the last pitch black clock
  std::string DownTime;  // when the round was last saved (the game's end, or a save while it ran)
};

// How a stored round comes back. `closedSinceSave`: the game was closed since it was saved, so the
// running clock's start moves on by the time from DownTime to now (the clocks stand still while the
// game is closed); otherwise (the menu reading back what it stored a moment ago) it is taken as
// it is. A running round is not resumed when its clock start is no date, lies before 2000 or in
// the future, when DownTime is no such date or the start lies after it, or when the penalty it
// carries is no time a clock shows: the round is then idle (its times kept) and `why` names the
// value refused. An unknown GainMode is refused the same way.
rules::Round ResumeRound(const StoredRound& stored, std::time_t now, bool closedSinceSave,
                         std::string& why);
// The round in its stored form; DownTime is `savedAt`.
StoredRound ToStored(const rules::Round& round, std::time_t savedAt);

// Fills `record` from the record with ID 1, each column into its member as store/SettingsColumns.h
// pairs them, and its round from the round's columns (ResumeRound, closed since saved). A missing
// record or a null column raises (3021, 94). The result says why the stored round was not
// resumed, or is empty.
std::string LoadSettings(store::clsDBConnection& db, store::SettingsRecord& record,
                         const platform::Clock& clock);

// Whether the saved position of `record` is a place: finite and within the farthest field.
bool IsPlace(const store::SettingsRecord& record);

// Writes `folder` + "backup.ini": one UPDATE statement that rewrites the record as it is now.
// Texts are quoted with their quotes doubled, nulls written as NULL, numbers with "." whatever
// the locale. The file is replaced atomically. A missing record raises 3021.
void BackupSettings(store::clsDBConnection& db, const std::string& folder);

// Runs the statement of `folder` + "backup.ini" (error 53 when it is missing) and deletes the file.
// Only a single "UPDATE Settings SET ..." statement is run, and only with values the game can read
// back as their columns' types (store/SettingsColumns.h). When a value does not fit or the database
// rejects the update, the file is kept, the reason goes to `log`'s reports, and the result is
// false.
bool RestoreSettings(store::clsDBConnection& db, const std::string& folder,
                     const platform::Log& log = {});

// Replaces the record with ID 1 by one of defaults (creates it when missing).
void ResetSettings(store::clsDBConnection& db);

// The backup statement for the current row of `rs` (exposed for tests).
std::string BackupStatement(const store::Recordset& rs);

}  // namespace store
