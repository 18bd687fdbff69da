// Text helpers shared by every layer.
#include "platform/toolkit/Text.h"

namespace platform {

std::string_view TrimView(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  // Empty or all-space text ends here; substr would throw on a start of npos.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

// Repeated calls peel a list from the front: with "," the text "a , b,c" returns "a" and is left
// as "b,c". Without a separator the whole text is the last piece.
std::string SplitFirst(std::string& text, const std::string& separator) {
  // An empty separator is found at the very start: the first piece is empty.
  size_t p = text.find(separator);
  if (p == std::string::npos) {
    std::string all = Trim(text);
    text.clear();
    return all;
  }
  std::string first = Trim(text.substr(0, p));
  text = Trim(text.substr(p + separator.size()));
  return first;
}

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // An empty pattern is found at any position, so the loop below would not end.
  if (what.empty()) return text;
  // Stepping over the inserted text is what lets "a" become "aa" without matching its own output
  // again.
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += with.size())
    text.replace(p, what.size(), with);
  return text;
}

std::string Shortened(std::string_view text) {
  constexpr size_t kMost = 40;
  if (text.size() <= kMost) return std::string(text);
  return std::string(text.substr(0, kMost)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

}  // namespace platform
