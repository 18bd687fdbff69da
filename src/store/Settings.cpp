// Loading the Settings record into the runtime globals, and its backup, restore and reset.
#include "store/Settings.h"

#include <strings.h>

#include <cstdio>
#include <iostream>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"

namespace modWorld {

std::unique_ptr<store::clsDBConnection> DB;

int32_t MouseSensitivity = 0;
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
std::string RenderDevice;
float ViewDistance = 0;
float FogDistance = 0;
float FogColor = 0;
bool WireFrame = false;
bool SoundEnabled = false;
std::string Score1st;
std::string Score2nd;
int16_t RoundState = 0;
std::string MuseTime;
std::string SakeTime;
int32_t WonTime = 0;
int32_t TooTime = 0;
double LocX = 0;
double LocY = 0;
double LocZ = 0;
int32_t BoxSize = 0;

namespace {

const char* const kSelectRecord = "SELECT * FROM Settings WHERE ID=1;";

struct BackupColumn {
  const char* name;
  bool quoted;
};

// The columns of backup.ini, in the order the file has always had them.
constexpr BackupColumn kBackupColumns[] = {
    {"MouseSensitivity", false}, {"ScreenWidth", false}, {"ScreenHeight", false},
    {"RenderDevice", true},      {"ViewDistance", false}, {"FogDistance", false},
    {"FogColor", false},         {"WireFrame", false},    {"SoundEnabled", false},
    {"Score1st", true},          {"Score2nd", true},      {"Score1", false},
    {"Score2", false},           {"Score3", false},       {"GainMode", false},
    {"MuseTime", true},          {"WonTime", false},      {"SakeTime", true},
    {"TooTime", false},          {"DownTime", true},      {"LocX", false},
    {"LocY", false},             {"LocZ", false},         {"BoxSize", false},
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string SqlLiteral(const store::Variant& v, bool quoted) {
  if (v.IsNull()) return "NULL";
  // A text in a number column (the file is edited by hand sometimes) stays a quoted text.
  if (quoted || v.IsText()) return Quoted(v.ToText());
  return v.ToText();
}

// `start` moved later by the whole seconds from `down` to now.
std::string ShiftedByDowntime(const std::string& start, const std::string& down) {
  auto s = platform::ParseDateTime(start);
  auto d = platform::ParseDateTime(down);
  if (!s || !d) platform::Raise(platform::kErrTypeMismatch);
  long paused = platform::SecondsBetween(*d, platform::GetClock().Now());
  return platform::FormatDateTime(*s + paused);
}

bool IsSettingsUpdate(const std::string& sql) {
  static const std::string kPrefix = "UPDATE Settings SET ";
  size_t b = sql.find_first_not_of(" \t\r\n");
  return b != std::string::npos && sql.size() - b > kPrefix.size() &&
         strncasecmp(sql.c_str() + b, kPrefix.c_str(), kPrefix.size()) == 0;
}

bool HasSettingsRecord(store::clsDBConnection& db) {
  std::shared_ptr<store::Recordset> rs;
  bool found = db.rsQuery(rs, "SELECT ID FROM Settings WHERE ID=1;") && !store::clsDBConnection::rsEnd(rs);
  store::clsDBConnection::rsClose(rs, true);
  return found;
}

}  // namespace

void LoadSettings(store::clsDBConnection& db) {
  std::shared_ptr<store::Recordset> rs;
  db.rsQuery(rs, kSelectRecord);
  const store::Recordset& r = *rs;
  MouseSensitivity = r.Fields("MouseSensitivity").ToLong();
  ScreenWidth = r.Fields("ScreenWidth").ToLong();
  ScreenHeight = r.Fields("ScreenHeight").ToLong();
  RenderDevice = r.Fields("RenderDevice").ToText();
  ViewDistance = r.Fields("ViewDistance").ToSingle();
  FogDistance = r.Fields("FogDistance").ToSingle();
  FogColor = r.Fields("FogColor").ToSingle();
  WireFrame = r.Fields("WireFrame").ToBool();
  SoundEnabled = r.Fields("SoundEnabled").ToBool();
  Score1st = r.Fields("Score1st").ToText();
  Score2nd = r.Fields("Score2nd").ToText();
  BoxSize = r.Fields("BoxSize").ToLong();
  RoundState = r.Fields("GainMode").ToInt();
  SakeTime = r.Fields("SakeTime").ToText();
  MuseTime = r.Fields("MuseTime").ToText();
  WonTime = r.Fields("WonTime").ToLong();
  TooTime = r.Fields("TooTime").ToLong();
  LocX = r.Fields("LocX").ToDouble();
  LocY = r.Fields("LocY").ToDouble();
  LocZ = r.Fields("LocZ").ToDouble();

  std::string down = r.Fields("DownTime").ToText();
  if (!SakeTime.empty() && !down.empty()) SakeTime = ShiftedByDowntime(SakeTime, down);
  if (!MuseTime.empty() && !down.empty()) MuseTime = ShiftedByDowntime(MuseTime, down);
  store::clsDBConnection::rsClose(rs, true);
}

std::string BackupStatement(const store::Recordset& rs) {
  std::string sql = "UPDATE Settings SET ";
  bool first = true;
  for (const BackupColumn& c : kBackupColumns) {
    if (!first) sql += ", ";
    first = false;
    sql += c.name;
    sql += "=";
    sql += SqlLiteral(rs.Fields(c.name), c.quoted);
  }
  return sql + " WHERE ID=1;";
}

void BackupSettings(store::clsDBConnection& db, const std::string& folder) {
  std::shared_ptr<store::Recordset> rs;
  db.rsQuery(rs, kSelectRecord);
  std::string sql = BackupStatement(*rs);
  // Written beside the old backup and renamed over it, so a failure never leaves half a file.
  std::string target = platform::ResolvePath(folder + "backup.ini");
  std::string temp = target + ".tmp";
  modCommon::WriteWholeFile(temp, sql);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    platform::Raise(platform::kErrPathAccess);
  }
  store::clsDBConnection::rsClose(rs, true);
}

bool RestoreSettings(store::clsDBConnection& db, const std::string& folder) {
  std::string path = folder + "backup.ini";
  std::string sql = modCommon::ReadWholeFile(path);

  std::string failure;
  if (!IsSettingsUpdate(sql)) {
    failure = "it does not hold an UPDATE of the Settings record";
  } else if (!HasSettingsRecord(db)) {
    // The update would change nothing, and deleting the file would lose the settings it holds.
    failure = "no Settings record with ID 1 could be read (setupreset makes one)";
  } else {
    auto previous = db.DBError;
    db.DBError = [&](int32_t number, const std::string& description) {
      failure = description + " (" + std::to_string(number) + ")";
      if (previous) previous(number, description);
    };
    db.dbQuery(sql);
    db.DBError = previous;
  }
  if (!failure.empty()) {
    // The file is the only copy of the settings: keep it so it can be mended and tried again.
    std::cerr << "setuprestore: " << path << " was not applied: " << failure
              << "; the file is kept." << std::endl;
    return false;
  }
  std::remove(platform::ResolvePath(path).c_str());
  return true;
}

void ResetSettings(store::clsDBConnection& db) {
  db.dbQuery("DELETE FROM Settings WHERE ID=1;");
  db.dbQuery("INSERT INTO Settings (ID) VALUES (1);");
}

}  // namespace modWorld
