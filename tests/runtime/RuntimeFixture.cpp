// A 3D game without the front door, for the runtime tests.
#include "RuntimeFixture.h"

#include <fstream>

#include "display/DisplaySetup.h"
#include "overlay/gMenu.h"
#include "platform/system/Config.h"
#include "platform/system/EventPump.h"
#include "platform/system/Signals.h"
#include "runtime/Session.h"

namespace testfix {

namespace fs = std::filesystem;

void RuntimeFixture::SetUp() {
  fs::create_directories(dir / "Data");
  // The game's own screens and sounds: the console, menu and craft load them with the session.
  for (const char* sub : {"Textures/Screen", "sounds"}) {
    fs::create_directories(dir / "Data" / sub);
    fs::copy(fs::path(QM_SHIPPED_DATA) / sub, dir / "Data" / sub, fs::copy_options::recursive);
  }
  // No file: environment and defaults only.
  program.Config = platform::Config((dir / "Quillmere.ini").string());
  program.Clock = &clock;
  platform::ClearQuit();
  program.DataPath = dir.string() + "/Data";
  program.Store.Open(dbFile.string());
  program.Store.Load(clock);
  display.frmMain.Show();
}

void RuntimeFixture::TearDown() {
  try {
    game.UnloadWorld();
  } catch (...) {
  }
  display::RestoreDisplay(display);
  display::ReleaseDisplayObjects(display);
  program.Store.Close();
  platform::ClearQuit();
}

void RuntimeFixture::Play() { Current().gMenu->Visible = false; }

void RuntimeFixture::WriteMap(const std::string& text) const {
  fs::create_directories(dir / "Data" / "Objects" / "Worlds");
  std::ofstream(dir / "Data" / "Objects" / "Worlds" / "city.px", std::ios::binary) << text;
}

}  // namespace testfix
