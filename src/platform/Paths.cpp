// Case-insensitive path resolution for Windows-style game paths.
#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

// Finds the program's own directory and turns Windows-style paths into the spelling found on a
// case-sensitive disk. ResolvePath walks a path from left to right and asks MatchEntry for each
// name in the directory resolved so far. ResolveUnder first refuses absolute, drive-letter and
// ".." names, then joins the rest to its root and hands it to ResolvePath.
std::string ExecutableDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

namespace {

bool Exists(const std::string& p) {
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or `name` itself.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  std::string base = dir.empty() ? "." : dir;
  // The exact spelling wins without a directory scan, even if another entry differs only in case.
  if (Exists(base + "/" + name)) return name;
  DIR* d = opendir(base.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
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
      // Drops the trailing slash: after "Data/" the next name is looked up in "Data".
      std::string dir = out.empty() ? "" : (out == "/" ? "/" : out.substr(0, out.size() - 1));
      comp = MatchEntry(dir, comp);
    }
    out += comp;
    if (j < p.size()) out += "/";
    i = j + 1;
  }
  return out;
}

std::string ResolveUnder(const std::string& root, const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  if (n.empty() || n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return {};
  size_t i = 0;
  while (i <= n.size()) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    // Only a whole component of two dots is refused; "a..b" passes.
    if (n.compare(i, j - i, "..") == 0 && j - i == 2) return {};
    i = j + 1;
  }
  std::string r = root;
  if (!r.empty() && r.back() != '/' && r.back() != '\\') r += "/";
  return ResolvePath(r + n);
}

}  // namespace platform
