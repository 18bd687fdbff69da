// The in-game menu: background, four image buttons (Play, Exit, Easy, Hard) and the pointer.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "overlay/OverlayScreen.h"
#include "platform/pictures/Surface.h"
#include "store/SettingsStore.h"

namespace platform {
class PicturesAhead;
}  // namespace platform
namespace sound {
class gSound;
}
namespace world {
class gMap;
}

namespace overlay {

class gHud;

// Life: made shown -> LoadObject -> hidden by Play, Easy, Hard; opened again by ToggleMenu
// (Escape) -> EtchStone before the world is unloaded -> dropped with the session.
// The pointer position is the controls' (ScreenX, ScreenY): the menu reads it to draw and hit
// the buttons, and centres it when it opens.
class gMenu {
 public:
  enum Button : int { kNone = 0, kPlay = 1, kExit = 2, kEasy = 3, kHard = 4 };
  struct ButtonRect {
    int32_t X, Y, Width, Height;
  };
  // Screen pixels, whatever the screen's size; tested and drawn in this order.
  static constexpr std::array<ButtonRect, 4> kButtons{
      {{396, 50, 230, 33}, {396, 663, 230, 33}, {396, 336, 230, 33}, {396, 397, 230, 33}}};
  static constexpr int32_t kEasyBoxSize = 150000;
  static constexpr int32_t kHardBoxSize = 2000000;

  // `settings`: its Record's round, LocX/Y/Z and BoxSize,
  // stored there and read back (a store never opened stores and reads nothing); `map`: its camera
  // brush and Loaded; `screenX`, `screenY`: the pointer; `quit` (Exit) ends the game's loop. All
  // must outlive the menu.
  gMenu(const OverlayScreen& screen, store::SettingsStore& settings, world::gMap& map, gHud& hud,
        int16_t& screenX, int16_t& screenY, std::function<void()> quit);
  ~gMenu();
  gMenu(const gMenu&) = delete;
  gMenu& operator=(const gMenu&) = delete;

  // Pointer (11 x 19), background (screen size), each button's normal and hover image (230 x 33)
  // under dataPath + "\textures\Screen\", then the rollout sound. A missing or unreadable image
  // raises with the file's path in the description. `sound` must outlive every later click.
  // Pictures `ahead` has read are used instead of reading their files again.
  void LoadObject(const std::string& dataPath, sound::gSound& sound,
                  platform::PicturesAhead* ahead = nullptr);
  // The picture files LoadObject reads, in its order (game paths).
  static std::vector<std::string> PictureFiles(const std::string& dataPath);

  bool Visible = true;

  // A rectangle from its sides, top first.
  static platform::Surface::Rect GetRect(int32_t top, int32_t Left, int32_t Right, int32_t Bottom);

  // Hidden: EtchStone, shown, pointer centred. Shown with a loaded world: hidden, and the round
  // state and position saved by the last EtchStone read back and applied. Shown, no world: nothing.
  void ToggleMenu();
  // Stores the round (with the time of the save) and the camera brush's position (also
  // into LocX/Y/Z) in the record, in one save. A camera brush without its frame (no map, a failed
  // load) leaves the stored position as it is.
  void EtchStone();
  // The camera brush's position into LocX/Y/Z; false (nothing changed) without its frame.
  bool TakePlace();
  // While shown: background, buttons (hover image under the pointer), pointer with its hot spot at
  // (ScreenX, ScreenY); a button or the pointer reaching past an edge is drawn clipped. Copy
  // failures raise to the caller.
  void DrawMenu(platform::Surface& DS_Back);
  // While shown: the button under the pointer acts (Play hides, Exit quits, Easy / Hard set and
  // store BoxSize, hide and tell the HUD). Elsewhere nothing.
  void MouseClick();
  // The menu has no keyboard control.
  void KeyboardState(const std::array<uint8_t, 256>&) {}

  // The button strictly inside whose edges (ScreenX, ScreenY) lies, or kNone.
  Button ButtonUnderPointer() const;

  // Whether DrawMenu paints every pixel of `DS_Back` opaquely: shown and loaded, on a screen of
  // `DS_Back`'s size (its background fills the screen). Nothing drawn under it shows.
  bool CoversWhole(const platform::Surface& DS_Back) const;

 private:
  bool Under(size_t button) const;

  const OverlayScreen& screen_;
  store::SettingsRecord& settings_;
  store::SettingsStore& store_;
  world::gMap& map_;
  gHud& hud_;
  std::function<void()> quit_;
  int16_t& ScreenX;
  int16_t& ScreenY;
  sound::gSound* sound_ = nullptr;

  int32_t RolloutSound = 0;
  platform::Surface::Rect PointerRect{0, 0, 11, 19};
  std::shared_ptr<platform::Surface> PointerSurface;
  std::shared_ptr<platform::Surface> BackgroundSurface;
  std::array<std::shared_ptr<platform::Surface>, 4> HoverImages;
  std::array<std::shared_ptr<platform::Surface>, 4> NormalImages;
};

}  // namespace overlay
