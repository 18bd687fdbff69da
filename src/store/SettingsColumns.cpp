// The Settings columns' declared types and the check of a value a restore would store.
#include "store/SettingsColumns.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/system/Clock.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"

namespace store {

namespace {

// Decides which values may be stored in a column of the settings record, and moves stored values
// into the record's members. The work is steered by the entries of kSettingsColumns:
// FindSettingsColumn turns a name into an entry, AcceptValue checks a value against its type,
// range, length and nullable flag and gives back the form to store, and ReadInto fills the member
// it points to. AcceptValue answers a bad value with false and a reason, while ReadInto lets a
// failed conversion throw. No state is kept between calls.
bool IsWholeNumberType(ColumnType type) {
  return type == ColumnType::Int16 || type == ColumnType::Int32;
}

std::string NumberText(double v, ColumnType type) {
  char buf[64];
  auto r = type == ColumnType::Single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                                      : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The value as it stands in the file, cut short when long: it goes into a message.
std::string Shown(const Variant& value) {
  if (value.IsNull()) return "NULL";
  std::string text = platform::Shortened(value.ToText());
  // Only texts get quotes, so a message tells the text '5' from the number 5.
  return value.IsText() ? "'" + text + "'" : text;
}

// The number the game reads from the value (a text holding a number counts), or nothing.
std::optional<double> NumberOf(const Variant& value) {
  // The conversion's error becomes an empty result, so that AcceptValue can name the column and
  // its range in the message.
  try {
    return value.ToDouble();
  } catch (const platform::RuntimeError&) {
    return std::nullopt;
  }
}

Variant NumberValue(double v) {
  // The limit is 2^53. It also keeps the cast within int64_t, and NaN and the infinities fail the
  // test and stay doubles. 12.0 becomes the integer 12, 2.5 stays as it is.
  if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)  // whole and exact as an integer
    return Variant(static_cast<int64_t>(v));
  return Variant(v);
}

// Always false, so a caller can return it directly.
bool Refuse(std::string& why, const SettingsColumn& column, const std::string& wanted,
            const Variant& value) {
  why = std::string(column.name) + " must be " + wanted + ", not " + Shown(value);
  return false;
}

}  // namespace

// The lengths are compared first because strncasecmp looks at name.size() characters only: "Loc"
// would otherwise match "LocX". The pointer leads into the table itself, so two spellings of one
// name give the same pointer, which BackupReader uses to find a column set twice.
const SettingsColumn* FindSettingsColumn(std::string_view name) {
  for (const SettingsColumn& c : kSettingsColumns)
    if (name.size() == std::char_traits<char>::length(c.name) &&
        strncasecmp(c.name, name.data(), name.size()) == 0)
      return &c;
  return nullptr;
}

std::string DeclaredType(const SettingsColumn& column) {
  switch (column.type) {
    case ColumnType::Key:
    case ColumnType::Int32:
      return "INTEGER";
    case ColumnType::Int16:
      return "SMALLINT";
    case ColumnType::Single:
      return "REAL";
    case ColumnType::Double:
      return "DOUBLE";
    case ColumnType::Text:
      return "TEXT(" + std::to_string(column.length) + ")";
    case ColumnType::YesNo:
      return "BOOLEAN";
    case ColumnType::Date:
      return "DATETIME";
  }
  return "";
}

// The type of the member pointer picks the conversion, not column.type. A column without a member
// holds monostate and is skipped. A new member type in the variant needs its own overload here, or
// the visit does not compile.
void ReadInto(SettingsRecord& record, const SettingsColumn& column, const Variant& value) {
  struct Reader {
    SettingsRecord& record;
    const Variant& value;
    void operator()(std::monostate) const {}
    void operator()(int16_t SettingsRecord::*m) const { record.*m = value.ToInt(); }
    void operator()(int32_t SettingsRecord::*m) const { record.*m = value.ToLong(); }
    void operator()(float SettingsRecord::*m) const { record.*m = value.ToSingle(); }
    void operator()(double SettingsRecord::*m) const { record.*m = value.ToDouble(); }
    void operator()(bool SettingsRecord::*m) const { record.*m = value.ToBool(); }
    void operator()(std::string SettingsRecord::*m) const { record.*m = value.ToText(); }
  };
  std::visit(Reader{record, value}, column.member);
}

// BackupStatement asks this to decide which values to put in quotes; dates are kept as texts and
// are quoted like them.
bool IsQuoted(const SettingsColumn& column) {
  return column.type == ColumnType::Text || column.type == ColumnType::Date;
}

// `stored` is set only on the paths that return true. Null is settled first, so the conversions
// below never see it.
bool AcceptValue(const SettingsColumn& column, const Variant& value, Variant& stored,
                 std::string& why) {
  if (value.IsNull()) {
    if (!column.nullable) return Refuse(why, column, "a value", value);
    stored = value;
    return true;
  }
  switch (column.type) {
    case ColumnType::Key:
      why = std::string(column.name) + " is the record's key and is never restored";
      return false;
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Single:
    case ColumnType::Double: {
      bool whole = IsWholeNumberType(column.type);
      std::string wanted = std::string(whole ? "a whole number" : "a number") + " from " +
                           NumberText(column.min, column.type) + " to " +
                           NumberText(column.max, column.type);
      std::optional<double> n = NumberOf(value);
      if (!n) return Refuse(why, column, wanted, value);
      // The game rounds a fraction in a whole-number column, halves to even, when it reads it.
      double read = whole ? platform::RoundHalfEven(*n) : *n;
      // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
      // refused. With a maximum of 10 in a whole-number column, 10.5 rounds to 10 and passes,
      // while 10.6 rounds to 11 and does not.
      if (!(read >= column.min && read <= column.max)) return Refuse(why, column, wanted, value);
      // Rounding served the range test only: 10.5 is stored as 10.5. A text such as '12' is stored
      // as the number 12.
      stored = value.IsText() ? NumberValue(*n) : value;
      return true;
    }
    case ColumnType::YesNo: {
      bool yes = false;
      try {
        yes = value.ToBool();
      } catch (const platform::RuntimeError&) {
        return Refuse(why, column, "True or False", value);
      }
      // A text that reads as a truth value is stored as a boolean; a value of another type keeps
      // its form.
      stored = value.IsText() ? Variant(yes) : value;
      return true;
    }
    case ColumnType::Text: {
      // A number or boolean meant for a text column is not refused but stored as its text.
      std::string text = value.ToText();
      if (static_cast<int>(text.size()) > column.length)
        return Refuse(why, column,
                      "a text of at most " + std::to_string(column.length) + " characters", value);
      stored = Variant(std::move(text));
      return true;
    }
    case ColumnType::Date: {
      // What the round clocks start from: a date and time the game can read back, or nothing.
      if (!value.IsText() || (!value.ToText().empty() && !platform::ParseDateTime(value.ToText())))
        return Refuse(why, column, "empty or a date and time such as '2026-01-31 23:59:00'", value);
      // Kept as written, not reformatted. The empty text passes too and, in the round's clock
      // columns, means that there is no start time.
      stored = value;
      return true;
    }
  }
  // Reached only when the type is none of the listed ones; such a column accepts nothing but an
  // allowed null.
  return false;
}

}  // namespace store
