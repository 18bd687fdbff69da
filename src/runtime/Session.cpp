// The 3D session and the main loop.
#include "runtime/Session.h"

#include "display/DisplayObjects.h"
#include "overlay/gCommands.h"
#include "overlay/gConsole.h"
#include "overlay/gHud.h"
#include "overlay/gMenu.h"
#include "platform/pictures/Surface.h"
#include "platform/renderer/GlWindow.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Files.h"
#include "platform/toolkit/RuntimeError.h"
#include "runtime/gPlayer.h"
#include "sound/gSound.h"
#include "store/Program.h"
#include "world/Vector.h"
#include "world/WorldContext.h"
#include "world/gBrush.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

namespace runtime {

namespace {
// Builds one session's objects, links them to each other, and carries the world from loading to
// its end. The constructor hands the session itself to the camera, the world and the controls,
// which call back through it, so some calls can arrive before every object exists. Load fills the
// console, the menu and the world and starts the movement timer; StoreEnd saves the place and
// Unload stops the timer and empties the world, in that order. The viewport, the timer and the log
// sink belong to longer-lived objects, so the destructor detaches the session from them.
world::Vector SavedPlace(const store::SettingsRecord& settings) {
  return {static_cast<float>(settings.LocX), static_cast<float>(settings.LocY),
          static_cast<float>(settings.LocZ)};
}
}  // namespace

Session::Session(store::Program& program, display::DisplayObjects& display,
                 std::function<void()> renderFrame, std::function<void()> quit)
    : program_(program), display_(display), renderFrame_(std::move(renderFrame)) {
  store::SettingsRecord& settings = program_.Store.Record;
  // Filled before the console, the HUD and the menu are made, since their constructors take it.
  screen_.Width = settings.ScreenWidth;
  screen_.Height = settings.ScreenHeight;
  screen_.LineHeight = display_.LineHeight;
  screen_.LineGap = display_.LineGap;
  screen_.Font = &display_.frmMain.Font();

  gCamera = std::make_unique<runtime::gCamera>(settings.MouseSensitivity, settings.ViewDistance,
                                               display_.RMDevice, display_.RMViewport, *this);
  world::WorldContext context;
  context.FR_Scene = display_.FR_Scene;
  context.FR_Cache = display_.FR_Cache;
  context.DataPath = program_.DataPath;
  // The world can call the session from here on, while the console, the HUD and the menu are still
  // null.
  context.Links = this;
  context.Log = program_.Log;
  gMap = std::make_unique<world::gMap>(context);
  gConsole = std::make_unique<overlay::gConsole>(screen_);
  input_ =
      std::make_unique<SystemInput>(program_.Pump, display_.DDraw ? display_.DDraw->WindowId() : 0);
  gControls = std::make_unique<runtime::gControls>(*input_, *gCamera, *this, *this, program_.Store,
                                                   *program_.Clock, program_.Random);
  // The HUD comes after the commands: their messages reach it through the session.
  gCommands = std::make_unique<overlay::gCommands>(
      *gConsole, settings, *gMap, display_.RMDevice,
      [this](const std::string& text) { FadeMessage(text); }, quit);
  gConsole->SetCommandLine(gCommands.get());
  // The score is fetched through gControls at each call, so the HUD holds no copy that could go
  // stale.
  gHud = std::make_unique<overlay::gHud>(screen_, display_.frmMain.nFadeMsg,
                                         [this] { return gControls->TheScore(); });
  gMenu = std::make_unique<overlay::gMenu>(screen_, program_.Store, *gMap, *gHud,
                                           gControls->ScreenX, gControls->ScreenY, quit);
  gSound = std::make_unique<sound::gSound>(settings.SoundEnabled, program_.Log);
  // Last, so that no failure above leaves the sink pointing into a session that never was.
  program_.Log.SetConsoleSink([this](const std::string& line) { gConsole->AddMessage(line); });
}

Session::~Session() {
  // Comes first because the tick handler holds a bare pointer to the map, which is destroyed with
  // the members after this body.
  StopMovement();
  // The world's lines while it unloads (after the console) go to standard error again.
  program_.Log.SetConsoleSink({});
  // The viewport is the camera's (or the empty view's): it ends with the session either way.
  display_.RMViewport.reset();
  // The scene root outlives the session and would keep this frame as a child, one more for each
  // session without a map.
  if (emptyView_) {
    if (auto parent = emptyView_->GetParent()) parent->DeleteChild(emptyView_);
  }
}

void Session::Load(const std::string& mapFile, platform::PicturesAhead* ahead) {
  gConsole->LoadObject(program_.DataPath, *gSound, ahead);
  gMenu->LoadObject(program_.DataPath, *gSound, ahead);
  if (platform::PathExists(mapFile, false)) {
    store::SettingsRecord& settings = program_.Store.Record;
    // The map's world block decides the fog and the view distance from here on.
    modMeshFile::MapView view = modMeshFile::LoadMapFile(
        *gMap, mapFile, false, {settings.FogColor, settings.FogDistance, settings.ViewDistance});
    // Written to the program's record, not to a copy: the next Load passes these values to
    // LoadMapFile, and the next session's camera is made with this view distance.
    settings.FogColor = view.FogColor;
    settings.FogDistance = view.FogDistance;
    settings.ViewDistance = view.ViewDistance;
    gMap->LoadObject();
    StartMovement();
    gMap->CameraBrush()->SetPosition(SavedPlace(settings), false);
  } else {
    // Said before the check below, so the console has the line even when that check raises.
    gConsole->AddMessage("Map not found!");
    if (!display_.FR_Scene || !display_.RMDevice)
      platform::Raise(platform::kErrObjectNotSet, "The display is not set up");
    emptyView_ = scene::Frame::Create(display_.FR_Scene);
    display_.RMViewport =
        scene::Viewport::Create(display_.RMDevice, emptyView_, 0, 0, display_.RMDevice->GetWidth(),
                                display_.RMDevice->GetHeight());
  }
  // Reached only when nothing above threw. After an error it stays false, which tells StoreEnd not
  // to rely on the brush's position.
  loaded_ = true;
}

void Session::StoreEnd(const std::string& downTime) {
  // A load that failed half-way may have left the camera brush at the origin: the place stored
  // must be the saved one, not that.
  world::gBrush* brush = Brush();
  // With a saved place of (10, 0, 5) and a brush left at (0, 0, 0) by a failed load, the brush
  // goes back to (10, 0, 5) before TakePlace runs. After a complete load it stays where play took
  // it. A brush without a frame is not moved.
  if (!loaded_ && brush && brush->Direct3DFrame())
    brush->SetPosition(SavedPlace(program_.Store.Record), false);
  program_.Store.SaveEnd(gMenu->TakePlace(), downTime);
}

void Session::Unload() {
  // StoreEnd has to run before this: once the flag is false it would move a remaining brush back
  // to the saved place and lose the position reached in play.
  loaded_ = false;
  StopMovement();
  gMap->UnloadObject();
}

void Session::StartMovement() {
  movement_ = &display_.frmMain.nRealTime;
  world::gMap* map = gMap.get();
  movement_->SetInterval(1);
  // The handler keeps a bare map pointer, so StopMovement must run before gMap is released. It is
  // set before the timer is enabled, so no tick finds an old handler.
  movement_->SetOnTick([map] { map->Tick(); });
  movement_->SetEnabled(true);
}

void Session::StopMovement() {
  // A null movement_ means the timer is not running for this session. This lets Unload and then
  // the destructor both call here, and covers a load that never started the timer.
  if (!movement_) return;
  movement_->SetEnabled(false);
  movement_->SetOnTick({});
  movement_ = nullptr;
}

void Session::ReadInput() { gControls->ReadInput(); }

void Session::DrawOverlays(platform::Surface& DS_Back) {
  gHud->DrawHud(DS_Back);
  gMenu->DrawMenu(DS_Back);
  gConsole->DrawConsole(DS_Back);
}

bool Session::SceneHidden(const platform::Surface& DS_Back) const {
  return gMenu && gMenu->CoversWhole(DS_Back);
}

bool Session::CameraEnabled() { return gCamera->Enabled; }

void Session::SetCameraEnabled(bool on) { gCamera->Enabled = on; }

void Session::CameraAddRotation(int combine, float x, float y, float z, float angle) {
  gCamera->AddRotation(combine, x, y, z, angle);
}

void Session::CameraLoad(const std::shared_ptr<scene::Frame>& brushFrame) {
  gCamera->LoadObject(brushFrame);
}

void Session::CameraUnload(const std::shared_ptr<scene::Frame>& brushFrame) {
  gCamera->UnloadObject(brushFrame);
}

std::shared_ptr<world::PlayerBody> Session::NewPlayer() {
  auto player = std::make_shared<gPlayer>(*gSound, program_.DataPath);
  // Only a weak reference is kept: the caller owns the craft, and player_ expires when the last
  // owner lets go. A further call makes player_ follow the newer craft.
  player_ = player;
  return player;
}

// Answers false until the console is made, which is after the world has received its link to the
// session.
bool Session::ConsoleVisible() { return gConsole && gConsole->Visible(); }

void Session::ToggleConsole() { gConsole->ToggleConsole(); }

void Session::RenderFrame() {
  // Calling an empty std::function would throw, so without a callback the request does nothing.
  if (renderFrame_) renderFrame_();
}

// The camera is made before the map and asks through this link, so the answer is null until gMap
// exists.
world::gBrush* Session::Brush() { return gMap ? gMap->CameraBrush().get() : nullptr; }

gPlayer* Session::Player() {
  world::gBrush* brush = Brush();
  auto player = player_.lock();
  // Only the craft the camera brush carries now counts.
  return brush && player && brush->Player == player ? player.get() : nullptr;
}

bool Session::MenuVisible() { return gMenu && gMenu->Visible; }

void Session::ToggleMenu() { gMenu->ToggleMenu(); }

void Session::MenuKeyboardState(const KeyState& state) { gMenu->KeyboardState(state); }

void Session::MenuClick() { gMenu->MouseClick(); }

void Session::ConsoleKeyboardState(const KeyState& state) { gConsole->KeyboardState(state); }

void Session::AddMessage(const std::string& line) { gConsole->AddMessage(line); }

void Session::Process(const std::string& line) { gCommands->Process(line); }

void Session::FadeMessage(const std::string& text) {
  // The commands are made before the HUD and send their messages here; one that comes in between
  // is dropped.
  if (gHud) gHud->FadeMessage(text);
}

}  // namespace runtime
