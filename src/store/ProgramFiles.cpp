// Where the program's files are, portable or installed, and the user's folder made on first start.
#include "store/ProgramFiles.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/NewDatabase.h"

namespace store {

namespace {

const char* const kProgramName = "quillmere";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A folder named by an XDG variable, when it is set to an absolute path; else HOME's default.
std::string XdgFolder(const ProgramFiles::Environment& env, const char* name,
                      const std::string& home, const char* fallback) {
  const char* value = env(name);
  if (value && value[0] == '/') return WithSlash(value);
  return home.empty() ? std::string() : WithSlash(home) + fallback;
}

std::string AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  return found->pw_dir[0] == '/' ? found->pw_dir : std::string();
}

[[noreturn]] void Unusable(const std::string& folder, const std::string& why) {
  platform::Raise(platform::kErrPathAccess, "ProgramFiles",
                  "The folder for your Quillmere files, " + folder + ", cannot be used: " + why +
                      ". Nothing was written.");
}

// Each missing level of `folder` made with mode 0700, each one made added to `made`; the last level
// must be a real folder (no link), the ones above it may be links (home folders are often linked
// elsewhere).
void MakeFolder(const std::string& folder, std::vector<std::string>& made) {
  std::string shown =
      folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  std::string path;
  size_t at = 1;
  while (at <= shown.size()) {
    size_t next = shown.find('/', at);
    if (next == std::string::npos) next = shown.size();
    path = shown.substr(0, next);
    at = next + 1;
    const bool last = next == shown.size();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) Unusable(shown, path + ": " + std::strerror(errno));
      if (mkdir(path.c_str(), 0700) == 0)
        made.push_back(path);
      else if (errno != EEXIST)
        Unusable(shown, "making " + path + ": " + std::strerror(errno));
      if (lstat(path.c_str(), &st) != 0) Unusable(shown, path + ": " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      if (last) Unusable(shown, "it is a link, not a folder");
      if (!IsFolder(path)) Unusable(shown, path + " is a link to no folder");
    } else if (!S_ISDIR(st.st_mode)) {
      Unusable(shown, path + " is a file, not a folder");
    }
  }
  if (access(shown.c_str(), W_OK | X_OK) != 0)
    Unusable(shown, std::string("it is read-only (") + std::strerror(errno) + ")");
}

// `folder` (with a trailing '/') with the links above its last level resolved: SQLite refuses a
// link anywhere in a path it is told not to follow, while the last level itself stays as named.
std::string ResolvedAbove(const std::string& folder) {
  std::string shown = folder.substr(0, folder.size() - 1);
  size_t slash = shown.rfind('/');
  if (slash == std::string::npos || slash == 0) return folder;
  char real[PATH_MAX];
  if (!realpath(shown.substr(0, slash).c_str(), real)) return folder;
  return WithSlash(real) + shown.substr(slash + 1) + "/";
}

// Removes the folders a failed start made, the deepest first; one that is not empty stays.
void RemoveMade(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
}

}  // namespace

ProgramFiles ProgramFiles::Find() {
  return Find(
      platform::AppPath(), [](const char* name) { return std::getenv(name); }, AccountHome);
}

ProgramFiles ProgramFiles::Find(const std::string& exeFolder, const Environment& env,
                                const std::function<std::string()>& home) {
  ProgramFiles f;
  const std::string folder = WithSlash(exeFolder);
  f.shipped_ = f.user_ = folder;
  std::string prefixShare = folder + "../share/games/" + kProgramName;
  if (Exists(folder + "Quillmere.mdb") || !IsFolder(prefixShare)) return f;
  char real[PATH_MAX];
  if (!realpath(prefixShare.c_str(), real)) return f;
  f.installed_ = true;
  f.shipped_ = WithSlash(real);
  std::string homeFolder;
  if (const char* h = env("HOME"); h && h[0] == '/') homeFolder = h;
  if (homeFolder.empty() && home) homeFolder = home();
  const std::string data = XdgFolder(env, "XDG_DATA_HOME", homeFolder, ".local/share/");
  const std::string config = XdgFolder(env, "XDG_CONFIG_HOME", homeFolder, ".config/");
  f.user_ = data.empty() ? std::string() : data + kProgramName + "/";
  f.config_ = config.empty() ? std::string() : config + kProgramName + "/";
  return f;
}

std::string ProgramFiles::DataPath() const { return shipped_ + "Data"; }

std::string ProgramFiles::Path(ProgramFile file) const {
  switch (file) {
    case ProgramFile::Database:
      return user_ + "Quillmere.mdb";
    case ProgramFile::Lock:
      return user_ + "Quillmere.lock";
    case ProgramFile::Backup:
      return user_ + "backup.ini";
    case ProgramFile::ScratchPage:
      return user_ + "temp.htm";
    case ProgramFile::Schema:
      return shipped_ + "schema.sql";
    case ProgramFile::ShippedSettings:
      return shipped_ + "Quillmere.ini";
    case ProgramFile::UserSettings:
      return installed_ && !config_.empty() ? config_ + "Quillmere.ini" : std::string();
  }
  return {};
}

std::vector<std::string> ProgramFiles::SettingsFiles() const {
  std::vector<std::string> files{Path(ProgramFile::ShippedSettings)};
  if (std::string own = Path(ProgramFile::UserSettings); !own.empty()) files.push_back(own);
  return files;
}

void ProgramFiles::Prepare() const {
  if (!installed_) return;
  if (user_.empty()) Unusable("$HOME/.local/share/quillmere", "there is no home folder (HOME)");
  std::vector<std::string> made;
  try {
    MakeFolder(user_, made);
  } catch (...) {
    RemoveMade(made);
    throw;
  }
  const std::string db = ResolvedAbove(user_) + "Quillmere.mdb";
  const std::string shown = user_.substr(0, user_.size() - 1);
  struct stat st {};
  if (lstat(db.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      Unusable(shown, Path(ProgramFile::Database) +
                          " is a link: the settings database must be a plain file of its own");
    if (!S_ISREG(st.st_mode)) Unusable(shown, db + " is not a plain file");
    return;
  }
  std::string why;
  try {
    // Two first starts at once each make their own; the one moved into place first is kept.
    if (CreateDatabase(platform::ReadWholeFile(Path(ProgramFile::Schema)), db, why)) return;
  } catch (const platform::RuntimeError& e) {
    why = e.description;
  }
  RemoveMade(made);
  Unusable(shown, "the settings database could not be made: " + why);
}

}  // namespace store
