// The 3D game from its first session to its last: loading and unloading the world, the main loop.
#pragma once
#include <memory>
#include <string>

#include "platform/system/FrameMark.h"
#include "runtime/FrameErrors.h"

namespace platform {
class PicturesAhead;
}  // namespace platform
namespace display {
struct DisplayObjects;
}
namespace store {
struct Program;
}

namespace runtime {

class Session;

// Owns the running session. The program and the display it is handed must outlive it; the
// display is set up (InitDisplay) before the first LoadWorld.
class Game3D {
 public:
  Game3D(store::Program& program, display::DisplayObjects& display);
  ~Game3D();
  Game3D(const Game3D&) = delete;
  Game3D& operator=(const Game3D&) = delete;

  // The running session, or null.
  Session* CurrentSession() const { return session_.get(); }
  // Whether a session is running (LoadWorld done, UnloadWorld not yet).
  bool SessionRunning() const { return session_ != nullptr; }

  // Creates the session and loads DataPath\Objects\Worlds\city.px into it (see Session::Load).
  // Errors go to the caller; the half-made session stays for UnloadWorld. Pictures `ahead` has
  // read are used instead of reading their files again.
  void LoadWorld(platform::PicturesAhead* ahead = nullptr);

  // Stores what the end of a session stores (the round state and position, DownTime = now)
  // without touching the display, so it also serves when the display has gone away. A failure of
  // the DownTime store is reported, not raised.
  void StoreSessionEnd();

  // StoreSessionEnd, then unloads the world and releases the session. Safe without a session.
  void UnloadWorld();

  // Pumps messages and renders frames until Quitting().
  void RunMainLoop();
  // The game's own quit (the console's quit, the menu's Exit, which reach it through the
  // session): the main loop ends after the frame in hand.
  void RequestQuit() { quitAsked_ = true; }
  // Whether the main loop is to end: the game's own quit, or one from outside
  // (platform::QuitRequested: the close button, SIGINT, SIGTERM, SIGHUP), or the window taken
  // away (platform::DisplayErrorSeen).
  bool Quitting() const;

  // One frame: recovers a lost display (end the session, pump until the display is back, repair,
  // new session), reads the input, renders the scene through the viewport, draws the overlays
  // and flips; under the opaque menu, overlays that drew what the window shows already make no
  // new frame (the loop is paced all the same). An error costs the rest of the frame only; it is
  // reported once, its repeats counted (FrameErrors).
  void RenderFrame();

  // The map file of the session.
  std::string MapFilePath() const;

 private:
  store::Program& program_;
  display::DisplayObjects& display_;
  std::unique_ptr<Session> session_;
  platform::FrameMark firstFrame_{"3d"};
  // Whether this session has flipped a frame, and whether its scene was drawn in one.
  bool frameShown_ = false;
  bool sceneDrawn_ = false;
  bool quitAsked_ = false;
  FrameErrors frameErrors_;
};

}  // namespace runtime
