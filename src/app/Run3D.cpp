// The 3D game's start, main loop and the 3D part of the ending sequence.
#include "app/Run3D.h"

#include "app/Application.h"
#include "platform/EventPump.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/RuntimeError.h"
#include "runtime/DisplaySetup.h"
#include "runtime/Game3D.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/frmMain.h"
#include "store/Program.h"
#include "store/Settings.h"

namespace modWorld {

int Run3D(store::Program& program, std::unique_ptr<runtime::Game3D>& game) {
  auto answer = platform::MsgBox(
      "WARNING: The 3D version of Quillmere specificly requires Windows XP and DirectX 7 to run "
      "properly, continue?",
      "Quillmere", platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::Critical);
  if (answer != platform::MsgBoxResult::Yes) return 0;
  // The platform objects come with the host window and the display; there is no root to create.
  frmMain().Show();
  program.DataPath = platform::AppPath() + "Data";
  LineHeight = platform::CInt(frmMain().TextHeight("A"));
  LineGap = 0;
  program.DB = std::make_unique<store::clsDBConnection>(platform::AppPath() + "Quillmere.mdb");
  LoadSettings(*program.DB, program.Settings);
  InitDisplay(program.Settings);
  game = std::make_unique<runtime::Game3D>(program);
  game->LoadWorld();
  // Published once the loop can answer: a reader that finds the name is answered at the next frame.
  auto published = app::PublishApplication();
  // Without its display the game ends as after a quit: the session's end is stored.
  runtime::Game3D* running = game.get();
  platform::SetDisplayLostHandler([running] { running->StoreSessionEnd(); });
  running->RunMainLoop();
  return 0;
}

void End3D(runtime::Game3D* game) {
  platform::SetDisplayLostHandler(nullptr);
  // Each step may fail on its own; the rest still runs.
  try {
    if (game) game->UnloadWorld();
  } catch (...) {
  }
  try {
    RestoreDisplay();
  } catch (...) {
  }
  try {
    ReleaseDisplayObjects();
  } catch (...) {
  }
}

}  // namespace modWorld
