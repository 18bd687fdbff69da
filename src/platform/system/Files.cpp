// Whole files and path pieces, on top of the case-insensitive path resolution.
#include "platform/system/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/system/DataFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

// Splits game paths as plain text and calls ResolvePath only where the disk is touched. Whole-file
// reads pass PathExists first, then leave the kind and size checks to the DataFile readers; a
// write removes the old file and creates a new one.
std::string AppPath() {
  std::string dir = ExecutableDir();
  if (!dir.empty() && dir.back() == '/') return dir;
  return dir + "/";
}

namespace {
char SeparatorOf(const std::string& path) {
  // One slash anywhere makes backslashes ordinary characters: "a/b\c" has parent "a" and title
  // "b\c".
  if (path.find('/') != std::string::npos) return '/';
  if (path.find('\\') != std::string::npos) return '\\';
  return 0;
}
}  // namespace

std::string ParentPath(const std::string& path) {
  char sep = SeparatorOf(path);
  if (!sep) return {};
  std::string head = path.substr(0, path.rfind(sep));
  return head.empty() ? std::string(1, sep) : head;
}

std::string FileTitle(const std::string& path) {
  char sep = SeparatorOf(path);
  if (!sep) return path;
  return path.substr(path.rfind(sep) + 1);
}

bool PathExists(const std::string& path, std::optional<bool> fileOnly) {
  if (path.empty()) return false;
  if (fileOnly) {
    // A bare name such as "map.px" has no parent, so it fails here even when the file exists.
    if (*fileOnly && ParentPath(path).empty()) return false;
    if (!*fileOnly && FileTitle(path).empty()) return false;
  }
  bool onlyFiles = fileOnly.value_or(false);
  std::string p = path;
  // Added only after the tests above: with fileOnly false, "C:\" would be refused for its empty
  // title while "C:" passes.
  if (p.size() == 2 && p[1] == ':') p += '\\';
  struct stat st;
  if (stat(ResolvePath(p).c_str(), &st) != 0) return false;
  // Anything but a folder counts as a file here, a FIFO included, so readers still need their own
  // check.
  return onlyFiles ? !S_ISDIR(st.st_mode) : true;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

namespace {
// The shown name of a file that is there; raises 53 for one that is not.
std::string ShownExisting(const std::string& path) {
  std::string shown = ShownPath(path);
  if (!PathExists(path, true)) Raise(kErrFileNotFound, "File not found: " + shown);
  return shown;
}
}  // namespace

std::string ReadWholeFile(const std::string& path, uint64_t limit) {
  const std::string shown = ShownExisting(path);
  // A FIFO or a device in the file's place is refused at once instead of blocking or reading on.
  return ReadRegularFile(ResolvePath(path), limit, shown);
}

std::string_view ReadWholeFile(const std::string& path, uint64_t limit, FileBuffer& buffer) {
  const std::string shown = ShownExisting(path);
  return buffer.Read(ResolvePath(path), limit, shown);
}

void WriteWholeFile(const std::string& path, const std::string& contents) {
  std::string real = ResolvePath(path);
  // Unlinking first means other hard links to the old file keep its contents instead of being
  // overwritten.
  if (PathExists(path, true) && unlink(real.c_str()) != 0) Raise(75);
  std::ofstream out(real, std::ios::binary | std::ios::trunc);
  if (!out) Raise(kErrPathAccess);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Closing flushes what is still buffered, so a full disk may show only in the test after it.
  out.close();
  if (!out) Raise(57);
}

}  // namespace platform
