// Where the program's files are: the portable folder, the installed prefix with each user's own
// folders, and the user's folder made on the first start or refused with its name.
#include "store/ProgramFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "platform/toolkit/RuntimeError.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using store::ProgramFile;
using store::ProgramFiles;

// A prefix as the package lays it out: <root>/usr/games/ with the program, <root>/usr/share/
// games/quillmere/ with the schema, and a home folder.
class ProgramFilesTest : public ::testing::Test {
 protected:
  // No database is put beside the program here, because that alone would turn the layout portable.
  // Only HOME is set, so the XDG names are looked up as missing until a case adds them.
  void SetUp() override {
    fs::create_directories(root / "usr/games");
    fs::create_directories(root / "usr/share/games/quillmere/Data");
    fs::copy_file(QM_SCHEMA_FILE, root / "usr/share/games/quillmere/schema.sql");
    std::ofstream(root / "usr/share/games/quillmere/Quillmere.ini") << "[Quillmere]\n";
    fs::create_directories(home);
    env["HOME"] = home.string();
  }
  // Environment and account home both come in as functions, so the settings of the user running
  // the test play no part. The account home matters only when HOME is missing.
  ProgramFiles Find(std::string accountHome = "/nonexistent-account-home") {
    return ProgramFiles::Find((root / "usr/games").string() + "/",
                              [this](const char* name) -> const char* {
                                // The pointer handed back points into the string held by env, so
                                // it holds only until that entry changes. A name not in the map
                                // gives null, as getenv does.
                                auto it = env.find(name);
                                return it == env.end() ? nullptr : it->second.c_str();
                              },
                              [accountHome] { return accountHome; });
  }
  // Every entry below the root, for "nothing was written anywhere else".
  std::set<std::string> Entries() const {
    // The iterator does not descend into linked folders, so a link counts as one entry. Only paths
    // are collected: a file whose contents change leaves the set equal.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root.Path()))
      out.insert(e.path().string());
    return out;
  }

  // Must stay declared before home, which is built from it; members are initialised in order of
  // declaration.
  support::TempDir root{"qm_files"};
  fs::path home = root / "home/player";
  std::map<std::string, std::string> env;
};

TEST_F(ProgramFilesTest, TheModeAndTheFoldersFollowTheLayoutAndTheEnvironment) {
  const std::string games = (root / "usr/games").string() + "/";
  // The shipped folder is expected with its links resolved, while the portable folder is expected
  // just as it was passed in. Both end in a slash because the expected paths are made by plain
  // joining.
  const std::string shipped = fs::canonical(root / "usr/share/games/quillmere").string() + "/";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool installed;
    // An empty config stands for portable mode, where no settings file of the user's own is
    // expected.
    std::string data, config;
  } cases[] = {
      {"installed, defaults under HOME", [] {}, true, home.string() + "/.local/share/quillmere/",
       home.string() + "/.config/quillmere/Quillmere.ini"},
      {"the XDG folders when absolute",
       [this] {
         // One value comes without a closing slash and the next with one; both must end up with a
         // single slash before "quillmere".
         env["XDG_DATA_HOME"] = "/srv/data";
         env["XDG_CONFIG_HOME"] = "/srv/config/";
       },
       true, "/srv/data/quillmere/", "/srv/config/quillmere/Quillmere.ini"},
      {"relative XDG folders are ignored",
       [this] {
         env["XDG_DATA_HOME"] = "rel/data";
         // Empty is tried along with relative: both must fall back to the folders under HOME.
         env["XDG_CONFIG_HOME"] = "";
       },
       true, home.string() + "/.local/share/quillmere/",
       home.string() + "/.config/quillmere/Quillmere.ini"},
      {"no HOME: the account's home", [this] { env.erase("HOME"); }, true,
       "/nonexistent-account-home/.local/share/quillmere/",
       "/nonexistent-account-home/.config/quillmere/Quillmere.ini"},
      {"a database beside the program: portable",
       [this] { std::ofstream(root / "usr/games/Quillmere.mdb"); }, false, games, ""},
      {"no prefix above the program: portable", [this] { fs::remove_all(root / "usr/share"); },
       false, games, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ProgramFiles f = Find();
    EXPECT_EQ(f.Installed(), c.installed);
    EXPECT_EQ(f.UserFolder(), c.data);
    EXPECT_EQ(f.Path(ProgramFile::Database), c.data + "Quillmere.mdb");
    EXPECT_EQ(f.Path(ProgramFile::Lock), c.data + "Quillmere.lock");
    EXPECT_EQ(f.Path(ProgramFile::Backup), c.data + "backup.ini");
    EXPECT_EQ(f.Path(ProgramFile::ScratchPage), c.data + "temp.htm");
    EXPECT_EQ(f.Path(ProgramFile::UserSettings), c.config);
    const std::string from = c.installed ? shipped : games;
    // DataPath has no closing slash, unlike UserFolder.
    EXPECT_EQ(f.DataPath(), from + "Data");
    EXPECT_EQ(f.Path(ProgramFile::Schema), from + "schema.sql");
    // The order counts in this comparison: the shipped file first, then the user's. In the
    // portable cases no Quillmere.ini lies beside the program, yet its path is still expected, so
    // the list does not depend on the file being there.
    std::vector<std::string> settings{from + "Quillmere.ini"};
    if (!c.config.empty()) settings.push_back(c.config);
    EXPECT_EQ(f.SettingsFiles(), settings);
    // Prepare runs only for portable cases. In an installed case it would make folders, and one
    // case names /srv, outside the temporary folder.
    if (!c.installed) {
      EXPECT_NO_THROW(f.Prepare()) << "portable: nothing to make";
    }
    // Undoes what the case arranged, so that each one starts from the installed layout. The
    // shipped Quillmere.ini is not put back after the case that removes usr/share, which matters
    // to a case added behind it.
    env = {{"HOME", home.string()}};
    fs::remove(root / "usr/games/Quillmere.mdb");
    fs::create_directories(root / "usr/share/games/quillmere/Data");
    if (!fs::exists(root / "usr/share/games/quillmere/schema.sql"))
      fs::copy_file(QM_SCHEMA_FILE, root / "usr/share/games/quillmere/schema.sql");
  }
}

// The first start makes each missing level of the folder private and the database with its one
// record of defaults; later starts keep the player's record.
TEST_F(ProgramFilesTest, TheFirstStartMakesThePrivateFolderAndTheDatabase) {
  ProgramFiles f = Find();
  f.Prepare();
  // SetUp makes home itself, so .local is the first missing level. The mask 07777 takes in the
  // setuid, setgid and sticky bits, so the mode must be exactly 0700.
  for (const char* level : {".local", ".local/share", ".local/share/quillmere"}) {
    struct stat st {};
    ASSERT_EQ(stat((home / level).c_str(), &st), 0) << level;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << level;
  }
  const std::string db = f.Path(ProgramFile::Database);
  auto query = [&db](const char* sql) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, sql, -1, &st, nullptr);
    std::string out = sqlite3_step(st) == SQLITE_ROW
                          ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                          : "<none>";
    sqlite3_finalize(st);
    sqlite3_close(c);
    return out;
  };
  EXPECT_EQ(query("SELECT COUNT(*) || ' ' || BoxSize FROM Settings WHERE ID=1"), "1 150000");
  // RETURNING makes the update yield a row. SQLite does all the changes within the first step, so
  // the single step in query is enough.
  query("UPDATE Settings SET BoxSize=2000000 RETURNING BoxSize");
  EXPECT_FALSE(fs::exists(db + ".new"));
  // A second start over the same folder. It answers HOME only and passes nothing for the account's
  // home, which is not needed while HOME is set.
  ProgramFiles::Find((root / "usr/games").string() + "/",
                     [this](const char* n) -> const char* {
                       return std::string(n) == "HOME" ? env["HOME"].c_str() : nullptr;
                     },
                     {})
      .Prepare();
  EXPECT_EQ(query("SELECT BoxSize FROM Settings WHERE ID=1"), "2000000") << "the record was kept";
}

// Runs `f` as an unprivileged user when this test runs as root (root writes through read-only
// modes); the result is whether it raised error 75 naming `folder`.
bool RefusedNaming(const std::function<void()>& f, const std::string& folder) {
  // The drop of privileges cannot be taken back, so it happens in a child and the parent keeps its
  // rights for the later cases. Exit codes: 0 refused as expected, 1 nothing raised, 2 another
  // number or no mention of the folder, 3 the user could not be changed.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      f();
    } catch (const platform::RuntimeError& e) {
      _exit(e.number == platform::kErrPathAccess && e.description.find(folder) != std::string::npos
                ? 0
                : 2);
    }
    // _exit skips destructors and exit handlers, so the child does not remove the temporary folder
    // that the parent still uses.
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder that cannot be used gets an error naming it, and nothing is written anywhere else.
TEST_F(ProgramFilesTest, AnUnusableFolderIsRefusedByNameAndNothingIsWrittenElsewhere) {
  const std::string folder = home.string() + "/.local/share/quillmere";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Text the error must contain. Without any home there is no full path to expect, so the last
    // case looks for the relative tail only.
    std::string named;
  } cases[] = {
      {"read-only",
       [&] {
         fs::create_directories(folder);
         chmod(folder.c_str(), 0555);
       },
       folder},
      {"a file in its place",
       [&] {
         fs::create_directories(home / ".local/share");
         std::ofstream(folder) << "not a folder";
       },
       folder},
      {"a dangling link in its place",
       [&] {
         fs::create_directories(home / ".local/share");
         fs::create_symlink(root / "nowhere", folder);
       },
       folder},
      {"a link to another folder in its place",
       [&] {
         fs::create_directories(home / ".local/share");
         fs::create_directories(root / "elsewhere");
         // The target is a real folder, yet a link as the last level is refused, while links
         // higher up are followed.
         fs::create_symlink(root / "elsewhere", folder);
       },
       folder},
      {"a file where a parent should be",
       [&] {
         fs::create_directories(home);
         // The obstacle is .local, but the error must name the whole data folder.
         std::ofstream(home / ".local") << "not a folder";
       },
       folder},
      {"no home folder at all", [&] { env.erase("HOME"); }, ".local/share/quillmere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(root / "elsewhere");
    fs::create_directories(home);
    // Every level down to the home and the program is opened, so that the unprivileged child can
    // reach them and is refused for what the case arranged, not for a closed folder above it.
    chmod(root.Str().c_str(), 0755);
    for (const char* up : {"home", "home/player", "usr", "usr/share", "usr/share/games",
                           "usr/share/games/quillmere", "usr/games"})
      chmod((root / up).c_str(), 0755);
    c.arrange();
    // Taken after arrange, so the case's own files are in the set and only what Prepare leaves
    // behind would show.
    const std::set<std::string> before = Entries();
    // The account's home is empty, so the case that erases HOME has nothing to fall back on.
    ProgramFiles f = Find("");
    EXPECT_TRUE(RefusedNaming([&f] { f.Prepare(); }, c.named));
    EXPECT_EQ(Entries(), before);
    env = {{"HOME", home.string()}};
    chmod(folder.c_str(), 0755);
  }
}

// Links above the data folder are followed, wherever they are: a linked home, ~/.local/share or
// XDG_DATA_HOME. The database is made in the real folder, reached through the links as named.
TEST_F(ProgramFilesTest, LinksAboveTheDataFolderAreFollowed) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"linked home",
       [&] {
         fs::create_directories(root / "real/home");
         // The real folder has to go first, since the link takes its name.
         fs::remove_all(home);
         fs::create_symlink(root / "real/home", home);
       }},
      {"linked ~/.local/share",
       [&] {
         fs::create_directories(root / "real/share");
         fs::create_directories(home / ".local");
         fs::create_symlink(root / "real/share", home / ".local/share");
       }},
      {"linked XDG_DATA_HOME",
       [&] {
         fs::create_directories(root / "real/data");
         fs::create_symlink(root / "real/data", root / "data-link");
         env["XDG_DATA_HOME"] = (root / "data-link").string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a link leaves its target alone, so "real" is cleared separately from the links that
    // led into it.
    fs::remove_all(root / "real");
    fs::remove(root / "data-link");
    fs::remove_all(home);
    fs::create_directories(home);
    env = {{"HOME", home.string()}};
    c.arrange();
    ProgramFiles f = Find();
    EXPECT_NO_THROW(f.Prepare());
    const std::string db = f.Path(ProgramFile::Database);
    sqlite3* conn = nullptr;
    // Opened read-only and without the create flag, so a database that Prepare did not make cannot
    // come into being here.
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(conn, "SELECT BoxSize FROM Settings WHERE ID=1", -1, &st, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_finalize(st);
    sqlite3_close(conn);
    // symlink_status does not follow a link in the last name, though links higher in the path are
    // still passed through. The database itself must therefore be a plain file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db)));
  }
}

// A first start that cannot make the database removes the folders it made and nothing else.
TEST_F(ProgramFilesTest, AFailedFirstStartRemovesOnlyWhatItMade) {
  // .local is there beforehand with a file in it, leaving only share and quillmere for the start
  // to make and take away again.
  fs::create_directories(home / ".local");
  std::ofstream(home / ".local/keep") << "the player's";
  // No schema to make it from.
  fs::remove(root / "usr/share/games/quillmere/schema.sql");
  const std::set<std::string> before = Entries();
  ProgramFiles f = Find();
  try {
    f.Prepare();
    ADD_FAILURE() << "no database can be made without a schema";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrPathAccess);
    // A refused folder raises the same number, so the text is what shows that the start failed at
    // making the database.
    EXPECT_NE(e.description.find("the settings database could not be made"), std::string::npos)
        << e.description;
  }
  EXPECT_EQ(Entries(), before);
}

}  // namespace
