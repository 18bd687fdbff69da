// Dated names for files kept aside.
#include "store/KeepAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace store {

namespace {

// "2026-12-18 10:15:00" as a file name's part: "2026-12-18-101500".
std::string NamePart(const std::string& now) {
  std::string out;
  for (char c : now) {
    if (c == ' ')
      out += '-';
    else if (c != ':')
      out += c;
  }
  return out;
}

// Both calls fail with EEXIST when the name is taken, so the check and the naming are one step and
// another file is never replaced.
int Give(const std::string& file, const std::string& aside, bool keepName) {
  if (keepName) {
    if (link(file.c_str(), aside.c_str()) == 0) return 0;
    // Any other link error falls through to the move, after which the file no longer has its own
    // name.
    if (errno == EEXIST) return EEXIST;
  }
  if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

int KeepAside(const std::string& file, const std::string& tag, const std::string& now,
              bool keepName, std::string& aside) {
  const std::string base = file + "." + tag + "-" + NamePart(now);
  aside = base;
  int err = EEXIST;
  // The first pass tries the bare base; each EEXIST prepares the next name, so "-2" is tried when
  // n is 3.
  for (int n = 2; n < 100 && (err = Give(file, aside, keepName)) == EEXIST; ++n)
    aside = base + "-" + std::to_string(n);
  return err;
}

}  // namespace store
