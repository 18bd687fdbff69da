// The 3D session and the main loop.
#include "runtime/Session.h"

#include "app/modCommon.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventPump.h"
#include "platform/FrameMark.h"
#include "platform/RuntimeError.h"
#include "platform/Surface.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Viewport.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/WorldLinks.h"
#include "sound/gSound.h"
#include "store/Settings.h"
#include "store/StoreReport.h"
#include "world/DisplayGlobals.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

namespace modWorld {

namespace {

// Until the camera joins the session, a frame at the origin looks down +z so every frame renders.
std::shared_ptr<rm::Frame> gProvisionalCamera;
std::unique_ptr<runtime::WorldLinks> gLinks;
bool gRunning = false;

// The longest wait between two pumps while the display is away.
constexpr int kLostDisplayWaitMs = 20;

void MakeProvisionalCamera() {
  if (!FR_Scene || !RMDevice) platform::Raise(platform::kErrObjectNotSet, "The display is not set up");
  gProvisionalCamera = rm::Frame::Create(FR_Scene);
  RMViewport = rm::Viewport::Create(RMDevice, gProvisionalCamera, 0, 0, RMDevice->GetWidth(), RMDevice->GetHeight());
  if (ViewDistance > RMViewport->GetFront()) RMViewport->SetBack(ViewDistance);
}

void ReleaseProvisionalCamera() {
  RMViewport.reset();
  if (gProvisionalCamera) {
    if (auto parent = gProvisionalCamera->GetParent()) parent->DeleteChild(gProvisionalCamera);
    gProvisionalCamera.reset();
  }
}

}  // namespace

std::string MapFilePath() { return DataPath + "\\Objects\\Worlds\\city.px"; }

bool SessionRunning() { return gRunning; }

void LoadWorld() {
  // Leftovers of a session whose end failed half-way go first (the sound device is single).
  gSound.reset();
  gMap.reset();

  // Creation order of the session objects: gCamera, gMap, gConsole, gControls, gCommands, gHud,
  // gMenu, gSound. The camera, console, controls, commands, HUD and menu join as they are built.
  MakeProvisionalCamera();
  gLinks = std::make_unique<runtime::WorldLinks>();
  gMap = std::make_unique<world::gMap>(gLinks.get());
  gSound = std::make_unique<sound::gSound>(SoundEnabled);
  gRunning = true;
  // gConsole.LoadObject and gMenu.LoadObject come here.

  const std::string mapFile = MapFilePath();
  if (modCommon::PathExists(mapFile, false)) {
    modMeshFile::LoadMapFile(*gMap, mapFile, false);
    gMap->LoadObject();
    gMap->CameraBrush()->SetPosition(
        world::Vector{static_cast<float>(LocX), static_cast<float>(LocY), static_cast<float>(LocZ)}, false);
  } else {
    ConsoleAddLine("Map not found!");
  }
}

void StoreSessionEnd() {
  // gMenu.EtchStone (round state and position) comes first once the menu exists.
  if (!DB) return;
  store::FailureWatch watch(*DB);
  std::string now = platform::NowText();
  DB->dbQuery("UPDATE Settings SET DownTime=? WHERE ID=1;", {now});
  if (watch.Failed()) store::ReportNotStored(*DB, "The 3D game's end time (DownTime " + now + ")", watch.Reason());
}

void UnloadWorld() {
  gRunning = false;
  StoreSessionEnd();
  if (gMap) gMap->UnloadObject();
  // Release order: gSound, gMenu, gHud, gCommands, gControls, gConsole, gMap, gCamera.
  gSound.reset();
  gMap.reset();
  gLinks.reset();
  ReleaseProvisionalCamera();
}

void RunMainLoop() {
  while (!QuitRequested) {
    modCommon::PumpMessages();
    if (platform::QuitSignalled()) QuitRequested = true;
    RenderFrame();
  }
}

void RenderFrame() {
  try {
    if (!DDraw) platform::Raise(platform::kErrObjectNotSet, "The display is not set up");
    if (DDraw->TestCooperativeLevel() != 0) {
      UnloadWorld();
      while (DDraw->TestCooperativeLevel() != 0) {
        // Pumping, with a short sleep when nothing happens, until the window is back.
        platform::WaitAndPump(kLostDisplayWaitMs);
        if (platform::QuitSignalled()) QuitRequested = true;
        // Quitting while away: the session has ended already; the ending sequence finds none.
        if (QuitRequested) return;
      }
      DDraw->RestoreAllSurfaces();
      LoadWorld();
    }
    // gControls.ReadInput comes here.
    if (!RMViewport || !FR_Scene) platform::Raise(platform::kErrObjectNotSet, "No viewport");
    DDraw->BeginScene();
    RMViewport->Clear(rm::Viewport::kClearAll, FR_Scene.get());
    RMViewport->Render(*FR_Scene);
    // gHud.DrawHud, gMenu.DrawMenu, gConsole.DrawConsole draw on DS_Back here, in that order.
    DDraw->Flip();
    platform::MarkFrameShown("3d");
  } catch (const std::exception&) {
    // A failing frame costs only itself: what its overlays drew before the error is not shown
    // by the next frame either.
    if (DS_Back) DS_Back->Fill(0);
  }
}

}  // namespace modWorld
