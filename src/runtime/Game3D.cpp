// The 3D game's sessions and its main loop.
#include "runtime/Game3D.h"

#include "display/DisplayObjects.h"
#include "platform/pictures/Surface.h"
#include "platform/renderer/GlWindow.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/Clock.h"
#include "platform/system/DisplayError.h"
#include "platform/system/EventPump.h"
#include "platform/system/FrameMark.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/RuntimeError.h"
#include "runtime/Session.h"
#include "store/Program.h"

namespace runtime {

namespace {
// The longest wait between two pumps while the display is away.
constexpr int kLostDisplayWaitMs = 20;

// An error as the error report names it.
std::string Describe(const std::exception& e) {
  if (const auto* r = dynamic_cast<const platform::RuntimeError*>(&e))
    return "Error " + std::to_string(r->number) + " in " + r->source + ": " + r->description;
  return e.what();
}
}  // namespace

Game3D::Game3D(store::Program& program, display::DisplayObjects& display)
    : program_(program), display_(display), frameErrors_(program.Log) {}

Game3D::~Game3D() = default;

std::string Game3D::MapFilePath() const { return program_.DataPath + "\\Objects\\Worlds\\city.px"; }

void Game3D::LoadWorld(platform::PicturesAhead* ahead) {
  // Leftovers of a session whose end failed half-way go first (the sound device is single).
  session_.reset();
  session_ = std::make_unique<Session>(
      program_, display_, [this] { RenderFrame(); }, [this] { RequestQuit(); });
  frameShown_ = false;
  sceneDrawn_ = false;
  session_->Load(MapFilePath(), ahead);
}

void Game3D::StoreSessionEnd() {
  const std::string now = platform::NowText(*program_.Clock);
  if (session_) {
    session_->StoreEnd(now);
  } else {
    program_.Store.SaveEndTime(now);  // no session: no round or place of its own to store
  }
}

void Game3D::UnloadWorld() {
  if (!session_) return;
  // The session is released however its end goes, in the reverse order of creation.
  struct Release {
    std::unique_ptr<Session>& session;
    ~Release() { session.reset(); }
  } release{session_};
  StoreSessionEnd();
  session_->Unload();
}

bool Game3D::Quitting() const {
  return quitAsked_ || platform::QuitRequested() || platform::DisplayErrorSeen();
}

void Game3D::RunMainLoop() {
  while (!Quitting()) {
    program_.Pump.PumpMessages();
    RenderFrame();
    // A save the database refused (held by another program) goes in as soon as it can.
    program_.Store.Retry();
  }
  frameErrors_.Finish();
}

void Game3D::RenderFrame() {
  platform::GlWindow* DDraw = display_.DDraw;
  platform::Surface* DS_Back = display_.DS_Back;
  try {
    if (!DDraw) platform::Raise(platform::kErrObjectNotSet, "The display is not set up");
    if (DDraw->TestCooperativeLevel() != 0) {
      UnloadWorld();
      while (DDraw->TestCooperativeLevel() != 0) {
        // Pumping, with a short sleep when nothing happens, until the window is back.
        program_.Pump.WaitAndPump(kLostDisplayWaitMs);
        // Quitting while away: the session has ended already; the ending sequence finds none.
        if (Quitting()) return;
      }
      DDraw->RestoreAllSurfaces();
      LoadWorld();
    }
    if (session_) session_->ReadInput();
    // The session's (re)load sets the viewport: read it after that.
    scene::Viewport* viewport = display_.RMViewport.get();
    scene::Frame* scene = display_.FR_Scene.get();
    if (!viewport || !scene) platform::Raise(platform::kErrObjectNotSet, "No viewport");
    // Under the opaque menu no pixel of the scene shows: drawing it would only cost time (most of
    // such a frame's on a software renderer). The clear stays, so nothing of an earlier frame is
    // left under it. The session's first frame comes up without the scene; the next one draws it
    // once, unseen, so that its buffers, textures and shaders are ready when Play shows it.
    const bool hidden = session_ && DS_Back && session_->SceneHidden(*DS_Back);
    const bool drawScene = !hidden || (!sceneDrawn_ && frameShown_);
    if (hidden && !drawScene) {
      // The frame is the overlays alone: when they drew what the window shows already (the menu
      // at rest), no frame is made at all.
      session_->DrawOverlays(*DS_Back);
      if (DDraw->Unchanged()) {
        DDraw->KeepFrame();
        frameErrors_.Succeeded();
        return;
      }
      DDraw->BeginScene();
      viewport->Clear(scene::Viewport::kClearAll, scene);
    } else {
      DDraw->BeginScene();
      viewport->Clear(scene::Viewport::kClearAll, scene);
      if (drawScene) {
        viewport->Render(*scene);
        sceneDrawn_ = true;
      }
      if (session_ && DS_Back) session_->DrawOverlays(*DS_Back);
    }
    DDraw->Flip(hidden);
    frameShown_ = true;
    firstFrame_.Shown();
    frameErrors_.Succeeded();
  } catch (const std::exception& e) {
    // A failing frame costs only itself: what its overlays drew before the error is not shown
    // by the next frame either.
    if (DS_Back) DS_Back->Fill(0);
    frameErrors_.Failed(Describe(e));
  }
}

}  // namespace runtime
