// The columns of the Settings record: the one list that the backup, the restore's checks and the
// loading of the record follow, and that schema.sql must agree with.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "store/Variant.h"

namespace store {

enum class ColumnType {
  Key,     // ID: the record's number, never backed up or restored
  Int16,   // SMALLINT
  Int32,   // INTEGER
  Single,  // REAL
  Double,  // DOUBLE
  Text,    // TEXT(length)
  YesNo,   // BOOLEAN
  Date,    // DATETIME: a date-time text as the game writes it, or empty
};

struct SettingsColumn {
  const char* name;
  ColumnType type;
  int length = 0;  // Text: the most bytes it holds
  // Numbers: the range a value must fall in (whole-number columns after rounding).
  double min = 0;
  double max = 0;
  bool nullable = true;  // as the schema declares it
};

namespace columns {
constexpr SettingsColumn Key(const char* name) { return {name, ColumnType::Key, 0, 1, 1, false}; }
constexpr SettingsColumn Int16(const char* name) {
  return {name, ColumnType::Int16, 0, std::numeric_limits<int16_t>::min(),
          std::numeric_limits<int16_t>::max()};
}
constexpr SettingsColumn Int32(const char* name) {
  return {name, ColumnType::Int32, 0, std::numeric_limits<int32_t>::min(),
          std::numeric_limits<int32_t>::max()};
}
constexpr SettingsColumn Single(const char* name) {
  return {name, ColumnType::Single, 0, -std::numeric_limits<float>::max(),
          std::numeric_limits<float>::max()};
}
constexpr SettingsColumn Double(const char* name) {
  return {name, ColumnType::Double, 0, -std::numeric_limits<double>::max(),
          std::numeric_limits<double>::max()};
}
constexpr SettingsColumn Text(const char* name, int length) {
  return {name, ColumnType::Text, length};
}
constexpr SettingsColumn YesNo(const char* name) { return {name, ColumnType::YesNo}; }
constexpr SettingsColumn Date(const char* name) { return {name, ColumnType::Date}; }
}  // namespace columns

// Every column of the table, in the schema's order, which is also the order of backup.ini.
// Texts are at most 255 bytes, as a text field of the original database held.
inline constexpr std::array kSettingsColumns = {
    columns::Key("ID"),
    columns::Int32("MouseSensitivity"),
    columns::Int32("ScreenWidth"),
    columns::Int32("ScreenHeight"),
    columns::Text("RenderDevice", 255),
    columns::Single("ViewDistance"),
    columns::Single("FogDistance"),
    columns::Single("FogColor"),
    columns::YesNo("WireFrame"),
    columns::YesNo("SoundEnabled"),
    columns::Text("Score1st", 255),
    columns::Text("Score2nd", 255),
    columns::Int32("Score1"),  // Score1..3: the flat game's times
    columns::Int32("Score2"),
    columns::Int32("Score3"),
    columns::Int16("GainMode"),  // the round state
    columns::Date("MuseTime"),
    columns::Int32("WonTime"),
    columns::Date("SakeTime"),
    columns::Int32("TooTime"),
    columns::Date("DownTime"),
    columns::Double("LocX"),
    columns::Double("LocY"),
    columns::Double("LocZ"),
    columns::Int32("BoxSize"),
};

// The column of that name (any case), or nullptr.
const SettingsColumn* FindSettingsColumn(std::string_view name);

// The type as schema.sql declares it ("SMALLINT", "TEXT(255)", ...).
std::string DeclaredType(const SettingsColumn& column);

// Whether the value is quoted in backup.ini.
bool IsQuoted(const SettingsColumn& column);

// Checks a value that a restore would store in the column. True with the value to store in
// `stored` (a number written as a text becomes the number, a text column's value a text); false
// with the reason in `why` when the game could not read it back as the column's type.
bool AcceptValue(const SettingsColumn& column, const Variant& value, Variant& stored,
                 std::string& why);

}  // namespace store
