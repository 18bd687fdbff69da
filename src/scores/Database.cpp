// Result rows.
#include "scores/Database.h"

#include <charconv>

namespace scores {

const std::string& Row::Text(size_t i) const {
  const auto& column = columns_.at(i);
  if (!column) throw std::runtime_error("unexpected NULL in column " + std::to_string(i));
  return *column;
}

int64_t Row::Int(size_t i) const {
  const std::string& text = Text(i);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw std::runtime_error("not a whole number in column " + std::to_string(i) + ": " + text);
  return value;
}

}  // namespace scores
