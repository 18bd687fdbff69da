// Where each of the program's files lives: the one place that answers it, for the portable program
// folder and for the program installed under a prefix with each user's files in their own folders.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace store {

enum class ProgramFile {
  Database,         // Quillmere.mdb: the user's settings and scores
  Lock,             // Quillmere.lock: held while a game or a writing switch runs
  Backup,           // backup.ini: written by setupbackup, consumed by setuprestore
  ScratchPage,      // temp.htm: exists only while submitscore runs
  Schema,           // schema.sql: what a new database is made from
  ShippedSettings,  // Quillmere.ini as shipped
  UserSettings,     // the user's own Quillmere.ini, read after the shipped one
};

// Two modes, chosen at start from where the executable lies:
// - portable: the executable's folder holds Quillmere.mdb, or there is no installed prefix above
//   it (a build folder). Every file is in that folder, as it has always been.
// - installed: the executable lies in <prefix>/games/ beside <prefix>/share/games/quillmere/ and
//   its folder holds no database. The shipped files (Data/, schema.sql, Quillmere.ini) are read
//   from the prefix; the user's writable files go to $XDG_DATA_HOME/quillmere/ (default
//   ~/.local/share/quillmere/) and their own Quillmere.ini is $XDG_CONFIG_HOME/quillmere/ (default
//   ~/.config/quillmere/). A relative XDG_* is ignored, as the XDG rules say; without HOME the
//   account's home folder is used.
class ProgramFiles {
 public:
  // The variables of the environment, by name (null when unset).
  using Environment = std::function<const char*(const char*)>;

  // For the running executable and the real environment.
  static ProgramFiles Find();
  // For an executable in `exeFolder` (with a trailing '/') and `env`; `home` answers when HOME is
  // unset or empty (the account's home folder; empty when there is none).
  static ProgramFiles Find(const std::string& exeFolder, const Environment& env,
                           const std::function<std::string()>& home);

  bool Installed() const { return installed_; }
  // Where the shipped files are, with a trailing '/'.
  const std::string& ShippedFolder() const { return shipped_; }
  // Where the user's writable files are, with a trailing '/' (portable: the program folder).
  const std::string& UserFolder() const { return user_; }
  // The root of Objects, Textures and sounds, without a trailing separator.
  std::string DataPath() const;
  std::string Path(ProgramFile file) const;
  // The settings files in the order they are read (a later one's keys win).
  std::vector<std::string> SettingsFiles() const;

  // Installed: makes the user's folder where it is missing (each new level with mode 0700) and, on
  // the first start, the database from the schema with every default. Links above the user's
  // folder are followed; the folder itself and the database must not be links. Two first starts
  // at once end with one whole database. A folder that cannot be used (cannot be made, read-only,
  // a file or a link in its place) or a database that cannot be made raises 75 naming it; what
  // this start made (folders, its temporary file) is removed again and nothing is written
  // anywhere else. Portable: nothing to do.
  void Prepare() const;

 private:
  bool installed_ = false;
  std::string shipped_;
  std::string user_;
  std::string config_;  // the user's settings folder (installed only)
};

}  // namespace store
