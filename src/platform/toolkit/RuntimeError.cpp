// Numbered runtime errors and their standard descriptions.
#include "platform/toolkit/RuntimeError.h"

#include <unistd.h>

#include <climits>

namespace platform {

// The base class is initialised before the members, so desc is copied for what() first and moved
// into description afterwards; both hold the same text.
RuntimeError::RuntimeError(int n, std::string src, std::string desc)
    : std::runtime_error(desc), number(n), source(std::move(src)), description(std::move(desc)) {}

std::string StandardDescription(int number) {
  switch (number) {
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 91:
      return "Object variable or With block variable not set";
    case 94:
      return "Invalid use of Null";
    default:
      return "Application-defined or object-defined error";
  }
}

std::string AppExeName() {
  // Read each time (only errors ask): nothing to keep between calls.
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; a failed
  // or empty read falls back to a fixed name.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("quillmere");
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  std::string file = path.substr(path.find_last_of('/') + 1);
  auto dot = file.find_last_of('.');
  // A dot in first place belongs to the name: ".game" stays whole, while "game.bin" becomes
  // "game".
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Raise(6) comes through here and reaches the overload below with the program's name as source and
// an empty description, which that one replaces with "Overflow".
void Raise(int number, const std::string& description) { Raise(number, AppExeName(), description); }

void Raise(int number, const std::string& source, const std::string& description) {
  throw RuntimeError(number, source,
                     description.empty() ? StandardDescription(number) : description);
}

}  // namespace platform
