// The 3D session: its eight objects, loading and unloading the world, and the main loop.
#pragma once
#include <memory>
#include <string>

#include "overlay/OverlayScreen.h"
#include "runtime/gCamera.h"
#include "runtime/gControls.h"
#include "world/SessionLinks.h"

namespace overlay {
class gCommands;
class gConsole;
class gHud;
class gMenu;
}  // namespace overlay
namespace platform {
class Surface;
class Timer;
}  // namespace platform
namespace rm {
class Frame;
}
namespace sound {
class gSound;
}
namespace world {
class gMap;
}

namespace runtime {

class gPlayer;

// One set of game objects, from LoadWorld to UnloadWorld. The members are declared in the order
// they are created, so destruction releases them in the reverse order the game needs (the sound
// first, the camera last). The session is the world's link to its camera, craft and console, the
// camera's link to the camera brush and craft, and the controls' link to the overlays.
class Session : public world::SessionLinks, public CameraBody, public Overlays {
 public:
  // Creates the objects in order: camera, world, console, controls, commands, HUD, menu, sound.
  // Errors go to the caller (the objects made so far are released with the session).
  Session();
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The console's and the menu's images and sounds; then `mapFile` read into the world, the world
  // loaded and the camera brush put at the saved place. Without the map file the console says "Map
  // not found!" and the scene shows only its background. Errors go to the caller.
  void Load(const std::string& mapFile);
  // Stores the round state and the position in the record; touches no display. After a failed
  // Load the camera brush is first put back at the saved place, so the place stored is the one
  // it had.
  void StoreEnd();
  // Stops the movement timer and unloads the world.
  void Unload();
  // The host window's movement timer (nRealTime, 1 ms): each tick is one step of the world.
  // Started once the world is loaded; stopped before it is unloaded and when the session ends.
  void StartMovement();
  void StopMovement();
  // Whether Load ran to its end.
  bool Loaded() const { return loaded_; }

  // One frame's input and round rules.
  void ReadInput();
  // The overlays over the scene: HUD, menu, console (on top).
  void DrawOverlays(platform::Surface& DS_Back);

  // world::SessionLinks
  bool CameraEnabled() override;
  void SetCameraEnabled(bool on) override;
  void CameraAddRotation(int combine, float x, float y, float z, float angle) override;
  void CameraLoad(const std::shared_ptr<rm::Frame>& brushFrame) override;
  void CameraUnload(const std::shared_ptr<rm::Frame>& brushFrame) override;
  std::shared_ptr<world::PlayerBody> NewPlayer() override;
  bool ConsoleVisible() override;
  void ToggleConsole() override;
  void RenderFrame() override;

  // CameraBody
  world::gBrush* Brush() override;
  gPlayer* Player() override;

  // Overlays
  bool MenuVisible() override;
  void ToggleMenu() override;
  void MenuKeyboardState(const KeyState& state) override;
  void MenuClick() override;
  void ConsoleKeyboardState(const KeyState& state) override;
  void AddMessage(const std::string& line) override;
  void Process(const std::string& line) override;
  void FadeMessage(const std::string& text) override;

 private:
  overlay::OverlayScreen screen_;
  std::unique_ptr<InputDevices> input_;
  std::weak_ptr<gPlayer> player_;
  // Without a map there is no camera view: the empty scene is seen from a bare frame.
  std::shared_ptr<rm::Frame> emptyView_;
  bool loaded_ = false;
  // The timer StartMovement drives (the host window's), until StopMovement.
  platform::Timer* movement_ = nullptr;

 public:
  std::unique_ptr<runtime::gCamera> gCamera;
  std::unique_ptr<world::gMap> gMap;
  std::unique_ptr<overlay::gConsole> gConsole;
  std::unique_ptr<runtime::gControls> gControls;
  std::unique_ptr<overlay::gCommands> gCommands;
  std::unique_ptr<overlay::gHud> gHud;
  std::unique_ptr<overlay::gMenu> gMenu;
  std::unique_ptr<sound::gSound> gSound;
};

}  // namespace runtime

namespace modWorld {

// The running session, or null.
runtime::Session* CurrentSession();

// Creates the session and loads DataPath\Objects\Worlds\city.px into it (see Session::Load).
// Errors go to the caller; the half-made session stays for UnloadWorld.
void LoadWorld();

// Stores what the end of a session stores (the round state and position, DownTime = now) without
// touching the display, so it also serves when the display has gone away. A failure of the
// DownTime store is reported, not raised.
void StoreSessionEnd();

// StoreSessionEnd, then unloads the world and releases the session. Safe without a session.
void UnloadWorld();

// Pumps messages and renders frames until platform::QuitRequested() (the console's quit, the
// menu's Exit, the close button, SIGINT, SIGTERM, SIGHUP).
void RunMainLoop();

// One frame, errors silent: recovers a lost display (end the session, pump until the display is
// back, repair, new session), reads the input, renders the scene through the viewport, draws the
// overlays and flips.
void RenderFrame();

// Whether a session is running (LoadWorld done, UnloadWorld not yet).
bool SessionRunning();

// The map file of the session.
std::string MapFilePath();

}  // namespace modWorld
