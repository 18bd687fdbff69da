// Loading the Settings record, and the backup, restore and reset switches.
#pragma once
#include <cstdint>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "store/SettingsRecord.h"
#include "store/clsDBConnection.h"

namespace store {

// Fills `record` from the record with ID 1, each column into its member as store/SettingsColumns.h
// pairs them. The round clocks' starts (SakeTime, MuseTime) are moved later by the time between
// DownTime and now (`clock`), so the clocks stand still while the game is not running. A missing
// record or a null column raises (3021, 94).
// A start that is no date (a record edited by hand) is not moved.
void LoadSettings(store::clsDBConnection& db, store::SettingsRecord& record,
                  const platform::Clock& clock);

// Why the round of `record` cannot be resumed, or empty: a running state needs the start of the
// clock it runs (a date), the state must be one the game has, and the saved position must be
// finite and within the farthest field.
std::string RoundDoesNotAddUp(const store::SettingsRecord& record);
// Whether the saved position of `record` is a place (see RoundDoesNotAddUp).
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
