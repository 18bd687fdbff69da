// The game's one failure type: a numbered error with a source and a description.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// Error numbers the game raises; the descriptions are the standard ones of each number.
enum ErrorNumber : int {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrSubscript = 9,
  kErrTypeMismatch = 13,
  kErrFileNotFound = 53,
  kErrPathAccess = 75,
  kErrObjectNotSet = 91,
};

struct RuntimeError : std::runtime_error {
  RuntimeError(int number, std::string source, std::string description);
  int number;
  std::string source;
  std::string description;
};

// The standard description of an error number ("File not found" for 53, ...).
std::string StandardDescription(int number);

// The program's file name without extension: the source of errors the program raises itself.
std::string AppExeName();

// Raises `number` with the program as source; an empty description takes the standard one.
[[noreturn]] void Raise(int number, const std::string& description = {});
[[noreturn]] void Raise(int number, const std::string& source, const std::string& description);

}  // namespace platform
