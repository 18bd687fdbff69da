// A file kept aside under a dated name beside it, never over another file.
#pragma once
#include <string>

namespace store {

// Gives `file` the name "<file>.<tag>-YYYY-MM-DD-HHMMSS" (from `now`, a date-time text), or the
// first of "-2", "-3", ... after it that is free. `keepName`: the file keeps its own name too (a
// hard link; a file system without them moves it). 0 or the errno; `aside` is the name given, or
// the last one tried.
int KeepAside(const std::string& file, const std::string& tag, const std::string& now,
              bool keepName, std::string& aside);

}  // namespace store
