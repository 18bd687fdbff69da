// Case-insensitive path resolution for Windows-style game paths.
#include "platform/system/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

// Finds real files for paths written with backslashes and loose case. ResolvePath walks a path
// from left to right and looks up each named component in the folder resolved so far, so an
// earlier match decides where the next search happens. ResolveUnder lets NameStaysUnder refuse a
// name before joining it to the root. Results are not cached, so every call reads the disk again.
std::string ExecutableDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  // lstat does not follow links, so a dangling link still counts as an exact match.
  return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or `name` itself.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  std::string base = dir.empty() ? "." : dir;
  if (Exists(base + "/" + name)) return name;
  DIR* d = opendir(base.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      // With several spellings on disk, the first one readdir returns wins.
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string ResolvePath(const std::string& gamePath) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (!comp.empty() && comp != "." && comp != "..") {
      // Drops the trailing slash: "Data/Maps/" searches "Data/Maps", while an empty result means
      // the current folder.
      std::string dir = out.empty() ? "" : (out == "/" ? "/" : out.substr(0, out.size() - 1));
      comp = MatchEntry(dir, comp);
    }
    out += comp;
    if (j < p.size()) out += "/";
    i = j + 1;
  }
  return out;
}

bool NameStaysUnder(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Only a whole component counts: "a/../b" is refused, "a..b" passes.
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string ResolveUnder(const std::string& root, const std::string& name) {
  if (name.empty() || !NameStaysUnder(name)) return {};
  std::string r = root;
  if (!r.empty() && r.back() != '/' && r.back() != '\\') r += "/";
  return ResolvePath(r + name);
}

}  // namespace platform
