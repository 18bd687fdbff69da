// A database value: null, whole number, fraction, text or boolean, with the game's conversions.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <variant>

namespace store {

class Variant {
 public:
  Variant() = default;  // null
  Variant(std::nullptr_t) {}
  // Every whole-number type (int, long, size_t, ...) is held as a 64-bit integer.
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Variant(T v)
      : v_(static_cast<int64_t>(v)) {}
  Variant(double v) : v_(v) {}
  Variant(float v) : v_(static_cast<double>(v)) {}
  Variant(bool v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsInteger() const { return std::holds_alternative<int64_t>(v_); }
  bool IsDouble() const { return std::holds_alternative<double>(v_); }

  // Conversions raise error 94 "Invalid use of Null" on a null, 13 "Type mismatch" on a text that
  // is not a number (or, for ToBool, not True/False), and 6 "Overflow" when out of range.
  // Whole numbers round halves to even (2.5 -> 2).
  int32_t ToLong() const;
  int64_t ToInt64() const;
  int16_t ToInt() const;
  double ToDouble() const;
  float ToSingle() const;
  // Numbers in the shortest decimal form that reads back exactly, "." as decimal point whatever
  // the locale; booleans "True"/"False".
  std::string ToText() const;
  bool ToBool() const;

  bool operator==(const Variant& o) const { return v_ == o.v_; }

 private:
  std::variant<std::monostate, int64_t, double, std::string, bool> v_;
};

}  // namespace store
