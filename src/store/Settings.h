// The Settings record's runtime mirror, its loading, and the backup, restore and reset switches.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "store/clsDBConnection.h"

namespace modWorld {

// The one database connection, shared by every part of the game for the life of the program.
extern std::unique_ptr<store::clsDBConnection> DB;

// One global per column of the record (RoundState mirrors GainMode). Filled by LoadSettings at the
// start of the 3D game; the flat game does not use them.
extern int32_t MouseSensitivity;
extern int32_t ScreenWidth;
extern int32_t ScreenHeight;
extern std::string RenderDevice;
extern float ViewDistance;
extern float FogDistance;
extern float FogColor;
extern bool WireFrame;
extern bool SoundEnabled;
extern std::string Score1st;
extern std::string Score2nd;
extern int16_t RoundState;
extern std::string MuseTime;
extern std::string SakeTime;
extern int32_t WonTime;
extern int32_t TooTime;
extern double LocX;
extern double LocY;
extern double LocZ;
extern int32_t BoxSize;

// Fills the globals from the record with ID 1. The round clocks' starts (SakeTime, MuseTime) are
// moved later by the time between DownTime and now (platform::GetClock()), so the clocks stand
// still while the game is not running. A missing record or a null column raises (3021, 94).
void LoadSettings(store::clsDBConnection& db);

// Writes `folder` + "backup.ini": one UPDATE statement that rewrites the record as it is now.
// Texts are quoted with their quotes doubled, nulls written as NULL, numbers with "." whatever
// the locale. The file is replaced atomically. A missing record raises 3021.
void BackupSettings(store::clsDBConnection& db, const std::string& folder);

// Runs the statement of `folder` + "backup.ini" (error 53 when it is missing) and deletes the file.
// Only a single "UPDATE Settings SET ..." statement is run, and only with values the game can read
// back as their columns' types (store/SettingsColumns.h). When a value does not fit or the database
// rejects the update, the file is kept, the reason goes to standard error, and the result is false.
bool RestoreSettings(store::clsDBConnection& db, const std::string& folder);

// Replaces the record with ID 1 by one of defaults (creates it when missing).
void ResetSettings(store::clsDBConnection& db);

// The backup statement for the current row of `rs` (exposed for tests).
std::string BackupStatement(const store::Recordset& rs);

}  // namespace modWorld
