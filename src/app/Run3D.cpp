// The 3D game's start, main loop and the 3D part of the ending sequence.
#include "app/Run3D.h"

#include "app/Application.h"
#include "display/DisplaySetup.h"
#include "platform/system/EventPump.h"
#include "platform/system/Files.h"
#include "platform/system/MessageBox.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Program.h"

namespace app {

int Run3D(store::Program& program, std::unique_ptr<Game3DObjects>& objects) {
  auto answer = platform::MsgBox(
      "WARNING: The 3D version of Quillmere specificly requires Windows XP and DirectX 7 to run "
      "properly, continue?",
      "Quillmere", platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::Critical);
  if (answer != platform::MsgBoxResult::Yes) return 0;
  objects = std::make_unique<Game3DObjects>(program);
  display::DisplayObjects& display = objects->Display;
  runtime::Game3D& game = objects->Game;
  // The platform objects come with the host window and the display; there is no root to create.
  display.frmMain.Show();
  program.DataPath = program.Files.DataPath();
  display.LineHeight = platform::CInt(display.frmMain.TextHeight("A"));
  display.LineGap = 0;
  program.Store.Open(program.Files.Path(store::ProgramFile::Database));
  program.Store.Load(*program.Clock);
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  // Published once the loop can answer: a reader that finds the name is answered at the next frame.
  app::PublishedApplication published(program.Pump);
  // Without its display the game ends as after a quit: the session's end is stored.
  platform::SetDisplayLostHandler([&game] { game.StoreSessionEnd(); });
  game.RunMainLoop();
  return 0;
}

void End3D(Game3DObjects* objects) {
  platform::SetDisplayLostHandler(nullptr);
  if (!objects) return;
  // Each step may fail on its own; the rest still runs.
  try {
    objects->Game.UnloadWorld();
  } catch (...) {
  }
  try {
    display::RestoreDisplay(objects->Display);
  } catch (...) {
  }
  try {
    display::ReleaseDisplayObjects(objects->Display);
  } catch (...) {
  }
}

}  // namespace app
