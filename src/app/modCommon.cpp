// Shared helpers of the program.
#include "app/modCommon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/RuntimeError.h"

namespace modCommon {

// Helpers without state of their own: splitting paths as plain text, reading and replacing whole
// files, cutting strings, and a little arithmetic. The file functions test a path with PathExists,
// which uses the two splitters for its text checks, and pass it through platform::ResolvePath
// before touching the disk. Reading and writing raise on failure, while PathExists answers false.
std::string AppPath() {
  std::string dir = platform::ExecutableDir();
  if (!dir.empty() && dir.back() == '/') return dir;
  return dir + "/";
}

namespace {
char SeparatorOf(const std::string& path) {
  // A forward slash anywhere wins, so "a\b/c" splits into "a\b" and "c".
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
    if (*fileOnly && ParentPath(path).empty()) return false;
    if (!*fileOnly && FileTitle(path).empty()) return false;
  }
  bool onlyFiles = fileOnly.value_or(false);
  std::string p = path;
  // A bare drive such as "C:" is looked up as its root, "C:\".
  if (p.size() == 2 && p[1] == ':') p += '\\';
  struct stat st;
  if (stat(platform::ResolvePath(p).c_str(), &st) != 0) return false;
  // With onlyFiles, whatever is not a directory counts as a file. stat follows symbolic links, so
  // a link to a directory is refused and a dangling one has already failed above.
  return onlyFiles ? !S_ISDIR(st.st_mode) : true;
}

std::string ReadWholeFile(const std::string& path) {
  if (!PathExists(path, true)) platform::Raise(platform::kErrFileNotFound);
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  if (!in) platform::Raise(platform::kErrPathAccess);
  std::ostringstream ss;
  ss << in.rdbuf();
  // Tests the input stream, not ss: inserting an empty file sets the fail bit on ss, yet must
  // simply return "".
  if (in.bad()) platform::Raise(57);
  return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& contents) {
  std::string real = platform::ResolvePath(path);
  // Removing the name first means a symbolic link is replaced by a new file instead of being
  // written through. A directory is not unlinked here; opening it below fails and raises.
  if (PathExists(path, true) && unlink(real.c_str()) != 0) platform::Raise(75);
  std::ofstream out(real, std::ios::binary | std::ios::trunc);
  if (!out) platform::Raise(platform::kErrPathAccess);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Closing flushes the buffered bytes, so a write that fails only then is still seen by the check
  // below.
  out.close();
  if (!out) platform::Raise(57);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string SplitFirst(std::string& text, const std::string& separator) {
  // An empty separator is found at the very start: the first piece is empty.
  size_t p = text.find(separator);
  if (p == std::string::npos) {
    std::string all = Trim(text);
    text.clear();
    return all;
  }
  std::string first = Trim(text.substr(0, p));
  // With "," as separator, "a , b,c" returns "a" and leaves "b,c" for the next call.
  text = Trim(text.substr(p + separator.size()));
  return first;
}

float RandomBetween(const int32_t& low, const int32_t& high) {
  // Widened before subtracting, so the full int32 range gives 4294967296 and raises instead of
  // wrapping. For 1 to 6 the span is 6, and r = 0.5 yields 4.0.
  int64_t span = static_cast<int64_t>(high) - low + 1;
  if (span > INT32_MAX || span < INT32_MIN) platform::Raise(platform::kErrOverflow);
  float r = platform::RandomUnit();
  float v = static_cast<float>(static_cast<double>(r) * static_cast<double>(span) + low);
  // Rounding to single precision can land on high + 1 itself when r is just below 1 (with low and
  // high both 1, r = 1 - 2^-24 gives exactly 2): step back so the range stays half-open.
  if (span > 0 && static_cast<double>(v) >= static_cast<double>(high) + 1.0)
    v = std::nextafter(v, -std::numeric_limits<float>::infinity());
  return v;
}

float Distance3(float x1, float y1, float z1, float x2, float y2, float z2) {
  float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
  // Squaring in double keeps large differences finite: 1e20 squared is beyond the range of a
  // float.
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                      static_cast<double>(dz) * dz));
}

void PumpMessages() { platform::PumpEvents(); }

}  // namespace modCommon
