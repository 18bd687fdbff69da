// The columns of the Settings record: the one list that the backup, the restore's checks and the
// loading of the record follow, and that schema.sql must agree with.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "store/SettingsRecord.h"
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

// Where LoadSettings puts the column in the SettingsRecord: nothing for the key, the flat game's
// times and the round's columns (they become the record's round together).
using RecordMember =
    std::variant<std::monostate, int16_t SettingsRecord::*, int32_t SettingsRecord::*,
                 float SettingsRecord::*, double SettingsRecord::*, bool SettingsRecord::*,
                 std::string SettingsRecord::*>;

struct SettingsColumn {
  const char* name;
  ColumnType type;
  int length = 0;  // Text: the most bytes it holds
  // Numbers: the range a value must fall in (whole-number columns after rounding).
  double min = 0;
  double max = 0;
  bool nullable = true;  // as the schema declares it
  RecordMember member = {};
};

// One maker per type; each takes only a member of the type the column is read as.
namespace columns {
template <class T>
constexpr RecordMember Member(T SettingsRecord::*member) {
  if (!member) return {};
  return member;
}
// A number column read as T, whose range is T's.
template <class T>
constexpr SettingsColumn Number(const char* name, ColumnType type, T SettingsRecord::*member) {
  double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
  double highest = static_cast<double>(std::numeric_limits<T>::max());
  return {name, type, 0, lowest, highest, true, Member(member)};
}
constexpr SettingsColumn Key(const char* name) { return {name, ColumnType::Key, 0, 1, 1, false}; }
constexpr SettingsColumn Int16(const char* name, int16_t SettingsRecord::*member = nullptr) {
  return Number(name, ColumnType::Int16, member);
}
constexpr SettingsColumn Int32(const char* name, int32_t SettingsRecord::*member = nullptr) {
  return Number(name, ColumnType::Int32, member);
}
constexpr SettingsColumn Single(const char* name, float SettingsRecord::*member) {
  return Number(name, ColumnType::Single, member);
}
constexpr SettingsColumn Double(const char* name, double SettingsRecord::*member) {
  return Number(name, ColumnType::Double, member);
}
constexpr SettingsColumn Text(const char* name, int length, std::string SettingsRecord::*member) {
  return {name, ColumnType::Text, length, 0, 0, true, Member(member)};
}
constexpr SettingsColumn YesNo(const char* name, bool SettingsRecord::*member) {
  return {name, ColumnType::YesNo, 0, 0, 0, true, Member(member)};
}
constexpr SettingsColumn Date(const char* name, std::string SettingsRecord::*member = nullptr) {
  return {name, ColumnType::Date, 0, 0, 0, true, Member(member)};
}
}  // namespace columns

// Every column of the table, in the schema's order, which is also the order of backup.ini.
// Texts are at most 255 bytes, as a text field of the original database held.
inline constexpr std::array kSettingsColumns = {
    columns::Key("ID"),
    columns::Int32("MouseSensitivity", &SettingsRecord::MouseSensitivity),
    columns::Int32("ScreenWidth", &SettingsRecord::ScreenWidth),
    columns::Int32("ScreenHeight", &SettingsRecord::ScreenHeight),
    columns::Text("RenderDevice", 255, &SettingsRecord::RenderDevice),
    columns::Single("ViewDistance", &SettingsRecord::ViewDistance),
    columns::Single("FogDistance", &SettingsRecord::FogDistance),
    columns::Single("FogColor", &SettingsRecord::FogColor),
    columns::YesNo("WireFrame", &SettingsRecord::WireFrame),
    columns::YesNo("SoundEnabled", &SettingsRecord::SoundEnabled),
    columns::Text("Score1st", 255, &SettingsRecord::Score1st),
    columns::Text("Score2nd", 255, &SettingsRecord::Score2nd),
    columns::Int32("Score1"),  // Score1..3: the flat game's times, read by the flat game itself
    columns::Int32("Score2"),
    columns::Int32("Score3"),
    // GainMode to DownTime: the round, read by LoadSettings into the record's round.
    columns::Int16("GainMode"),
    columns::Date("MuseTime"),
    columns::Int32("WonTime"),
    columns::Date("SakeTime"),
    columns::Int32("TooTime"),
    columns::Date("DownTime"),
    columns::Double("LocX", &SettingsRecord::LocX),
    columns::Double("LocY", &SettingsRecord::LocY),
    columns::Double("LocZ", &SettingsRecord::LocZ),
    columns::Int32("BoxSize", &SettingsRecord::BoxSize),
};

// The column of that name (any case), or nullptr.
const SettingsColumn* FindSettingsColumn(std::string_view name);

// The type as schema.sql declares it ("SMALLINT", "TEXT(255)", ...).
std::string DeclaredType(const SettingsColumn& column);

// Reads the column's value into its member of `record` (nothing for a column without one), with
// the conversion of the member's type: errors 94 on a null, 13 on a text that is no number, 6 out
// of range.
void ReadInto(SettingsRecord& record, const SettingsColumn& column, const Variant& value);

// Whether the value is quoted in backup.ini.
bool IsQuoted(const SettingsColumn& column);

// Checks a value that a restore would store in the column. True with the value to store in
// `stored` (a number written as a text becomes the number, a text column's value a text); false
// with the reason in `why` when the game could not read it back as the column's type.
bool AcceptValue(const SettingsColumn& column, const Variant& value, Variant& stored,
                 std::string& why);

}  // namespace store
