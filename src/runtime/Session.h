// The 3D session: its eight objects, loading and unloading the world, and the main loop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "overlay/OverlayScreen.h"
#include "runtime/gCamera.h"
#include "runtime/gControls.h"
#include "world/SessionLinks.h"

namespace platform {
class PicturesAhead;
}  // namespace platform
namespace display {
struct DisplayObjects;
}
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
namespace scene {
class Frame;
}
namespace sound {
class gSound;
}
namespace store {
struct Program;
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
  // They read and change `program`'s settings and store through its connection, and draw on
  // `display` (set up by InitDisplay; the session sets its viewport); `renderFrame`
  // renders one frame of the game (the world asks for one while it loads); `quit` ends the game's
  // loop (the console's quit, the menu's Exit). Errors go to the caller (the objects made so far
  // are released with the session).
  Session(store::Program& program, display::DisplayObjects& display,
          std::function<void()> renderFrame, std::function<void()> quit);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The console's and the menu's images and sounds; then `mapFile` read into the world, the world
  // loaded and the camera brush put at the saved place. Without the map file the console says "Map
  // not found!" and the scene shows only its background. Errors go to the caller. Pictures
  // `ahead` has read are used instead of reading their files again.
  void Load(const std::string& mapFile, platform::PicturesAhead* ahead = nullptr);
  // Stores the round state, the position and the time of the end (`downTime`) in the record, in
  // one save; touches no display. After a failed Load the camera brush is first put back at the
  // saved place, so the place stored is the one it had.
  void StoreEnd(const std::string& downTime);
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
  // Whether DrawOverlays will cover every pixel of `DS_Back` opaquely (the menu is up), so that
  // no pixel of the scene would show.
  bool SceneHidden(const platform::Surface& DS_Back) const;

  // world::SessionLinks
  bool CameraEnabled() override;
  void SetCameraEnabled(bool on) override;
  void CameraAddRotation(int combine, float x, float y, float z, float angle) override;
  void CameraLoad(const std::shared_ptr<scene::Frame>& brushFrame) override;
  void CameraUnload(const std::shared_ptr<scene::Frame>& brushFrame) override;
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
  store::Program& program_;
  display::DisplayObjects& display_;
  std::function<void()> renderFrame_;
  overlay::OverlayScreen screen_;
  std::unique_ptr<InputDevices> input_;
  std::weak_ptr<gPlayer> player_;
  // Without a map there is no camera view: the empty scene is seen from a bare frame.
  std::shared_ptr<scene::Frame> emptyView_;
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
