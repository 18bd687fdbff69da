// The 3D game's start, main loop and the 3D part of the ending sequence.
#include "app/Run3D.h"

#include <future>
#include <string>
#include <vector>

#include "app/Application.h"
#include "display/DisplaySetup.h"
#include "overlay/gConsole.h"
#include "overlay/gMenu.h"
#include "platform/pictures/PicturesAhead.h"
#include "platform/renderer/DriverPin.h"
#include "platform/system/EventPump.h"
#include "platform/system/Files.h"
#include "platform/system/MessageBox.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Program.h"

namespace app {

namespace {

// What the 3D start does on other threads before the window needs it: the GL driver loads (and its
// shader compiler starts) and the overlays' pictures are read while the start-up question is on
// the screen (from right after its box's child is forked, so that child has none of these
// threads), or, where the box is not a child of its own, the pictures while the window comes up.
class StartAhead {
 public:
  explicit StartAhead(const store::ProgramFiles& files) : files_(files) {}
  // Nothing of it may still run when an error's box forks its child.
  ~StartAhead() {
    pictures_.Stop();
    if (loading_.valid()) loading_.wait();
  }
  StartAhead(const StartAhead&) = delete;
  StartAhead& operator=(const StartAhead&) = delete;

  void Start() {
    if (!loading_.valid()) loading_ = std::async(std::launch::async, [this] { driver_.Load(); });
    StartPictures();
  }
  void StartPictures() {
    std::vector<std::string> files = overlay::gConsole::PictureFiles(files_.DataPath());
    for (std::string& file : overlay::gMenu::PictureFiles(files_.DataPath()))
      files.push_back(std::move(file));
    for (std::string& file : files) file = platform::ResolvePath(file);
    pictures_.Start(std::move(files));
  }
  // Waits for the work started during the question: SDL's video start changes the environment
  // for a moment, and the driver's and the pictures' libraries read it.
  void Settle() {
    if (loading_.valid()) loading_.wait();
    pictures_.Wait();
  }
  // Once the window's context has compiled its programs, the driver's own context has done its
  // part.
  void ReleaseDriver() {
    if (loading_.valid()) loading_.wait();
    driver_.Release();
  }
  platform::PicturesAhead& Pictures() { return pictures_; }

 private:
  const store::ProgramFiles& files_;
  gl::DriverAhead driver_;
  std::future<void> loading_;  // driver_.Load on a worker
  platform::PicturesAhead pictures_;
};

}  // namespace

int Run3D(store::Program& program, std::unique_ptr<Game3DObjects>& objects) {
  StartAhead ahead(program.Files);
  auto answer = platform::MsgBox(
      "WARNING: The 3D version of Quillmere specificly requires Windows XP and DirectX 7 to run "
      "properly, continue?",
      "Quillmere", platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::Critical, false,
      [&ahead] { ahead.Start(); });
  if (answer != platform::MsgBoxResult::Yes) return 0;
  ahead.Settle();
  objects = std::make_unique<Game3DObjects>(program);
  display::DisplayObjects& display = objects->Display;
  runtime::Game3D& game = objects->Game;
  // The platform objects come with the host window and the display; there is no root to create.
  display.frmMain.Show([&ahead] { ahead.StartPictures(); });
  ahead.ReleaseDriver();
  program.DataPath = program.Files.DataPath();
  display.LineHeight = platform::CInt(display.frmMain.TextHeight("A"));
  display.LineGap = 0;
  program.Store.Open(program.Files.Path(store::ProgramFile::Database));
  program.Store.StoreWaiting(*program.Clock);
  // A database held by another program starts the game with the defaults, not an error.
  program.Store.LoadOrDefaults(*program.Clock);
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld(&ahead.Pictures());
  ahead.Pictures().Stop();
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
