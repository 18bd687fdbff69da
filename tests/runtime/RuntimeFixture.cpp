// A 3D game without the front door, for the runtime tests.
#include "RuntimeFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "display/DisplaySetup.h"
#include "overlay/gMenu.h"
#include "platform/Config.h"
#include "platform/EventPump.h"
#include "runtime/Session.h"
#include "store/Settings.h"

namespace testfix {

namespace fs = std::filesystem;

void RuntimeFixture::SetUp() {
  dir =
      fs::temp_directory_path() / ("qm_runtime_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir / "Data");
  // The game's own screens and sounds: the console, menu and craft load them with the session.
  for (const char* sub : {"Textures/Screen", "sounds"}) {
    fs::create_directories(dir / "Data" / sub);
    fs::copy(fs::path(QM_SHIPPED_DATA) / sub, dir / "Data" / sub, fs::copy_options::recursive);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a real, silent sound device
  setenv("QUILLMERE_WINDOWED", "1", 1);   // a window of the game's size, not the whole screen
  // No file: environment and defaults only.
  program.Config = platform::Config((dir / "Quillmere.ini").string());
  dbFile = dir / "Quillmere.mdb";
  std::ifstream schemaFile(QM_SCHEMA_FILE);
  std::stringstream schema;
  schema << schemaFile.rdbuf();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dbFile.string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  program.Clock = &clock;
  platform::ClearQuit();
  program.DataPath = dir.string() + "/Data";
  program.DB = std::make_unique<store::clsDBConnection>(dbFile.string());
  store::LoadSettings(*program.DB, program.Settings, clock);
  display.frmMain.Show();
}

void RuntimeFixture::TearDown() {
  try {
    game.UnloadWorld();
  } catch (...) {
  }
  display::RestoreDisplay(display);
  display::ReleaseDisplayObjects(display);
  program.DB.reset();
  platform::ClearQuit();
  fs::remove_all(dir);
}

void RuntimeFixture::Play() { Current().gMenu->Visible = false; }

std::string RuntimeFixture::Column(const std::string& column) const {
  sqlite3* db = nullptr;
  sqlite3_open(dbFile.string().c_str(), &db);
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT " + column + " FROM Settings WHERE ID=1";
  std::string out = "<no row>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out = t ? reinterpret_cast<const char*>(t) : "<null>";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

void RuntimeFixture::WriteMap(const std::string& text) const {
  fs::create_directories(dir / "Data" / "Objects" / "Worlds");
  std::ofstream(dir / "Data" / "Objects" / "Worlds" / "city.px", std::ios::binary) << text;
}

}  // namespace testfix
