// The game's text helpers: trimming spaces, splitting off the first piece, lower-casing, replacing.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Trims leading and trailing spaces (only spaces, as the game's texts need).
std::string Trim(const std::string& s);
// The same as a view into `s`.
std::string_view TrimView(std::string_view s);

// The trimmed text before the first `separator`; `text` keeps the trimmed rest (or becomes empty).
std::string SplitFirst(std::string& text, const std::string& separator);

// A to Z become a to z; every other byte stays (the game's names are ASCII).
std::string Lower(std::string_view text);

// Every `what` becomes `with`, left to right, never rescanning what was put in.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);

// A text from outside as a message quotes it: cut after 40 bytes, with its length said, so that a
// huge one cannot flood the terminal.
std::string Shortened(std::string_view text);

}  // namespace platform
