// The overlays' test bench: the host font, a screen description, keys pressed frame by frame, and a
// temp Data folder with the screen bitmaps and sounds.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "overlay/OverlayScreen.h"
#include "platform/pictures/Font.h"
#include "platform/pictures/Surface.h"
#include "store/SettingsRecord.h"
#include "support/TempDir.h"

namespace scene {
class Frame;
}
namespace world {
class gMap;
}

namespace testfix {

// The font the overlays draw with, opened once for the whole run.
const platform::Font& HostFont();

// A screen of width x height in the host font with no line gap.
overlay::OverlayScreen Screen(int width, int height);

// A keyboard: keys go down and up across frames, handed to `frame` (the console or the menu).
class Keyboard {
 public:
  std::array<uint8_t, 256> state{};
  // Scan codes of a typed character on the main keys; 0 for a character no key types unshifted.
  static int CodeOf(char c);
};

// A back buffer as the display makes it: transparent, white text in the host font.
std::unique_ptr<platform::Surface> BackBuffer(int width, int height);

// Every pixel of two surfaces equal; the first difference is reported.
::testing::AssertionResult SamePixels(const platform::Surface& a, const platform::Surface& b);

// The record the commands and the menu work on, with the game's defaults.
struct SettingsValues : store::SettingsRecord {
  SettingsValues() {
    SoundEnabled = true;
    BoxSize = 150000;
  }
};

// An empty world under a scene root of its own; Load gives its camera brush a frame.
class TestWorld {
 public:
  TestWorld();
  ~TestWorld();
  void Load();
  std::shared_ptr<scene::Frame> scene;
  std::unique_ptr<world::gMap> owned;
  world::gMap& map;
};

// A temp Data folder: Textures/Screen with console.bmp, bgwhite.bmp, mouse.bmp and the eight
// button images (each a plain colour, see the constants), sounds/halt.wav and rollout.wav.
class DataFolder {
 public:
  static constexpr uint32_t kPanel = 0x102030, kBackground = 0xF0F0F0, kPointer = 0x00FF00;
  static constexpr uint32_t kNormal = 0x0000C0, kHover = 0xC00000, kKey = 0xFF00FF;
  DataFolder();
  // The game path of the folder (DataPath).
  std::string DataPath() const { return root.string(); }
  support::TempDir temp{"qm_overlay"};
  std::filesystem::path root = temp.Path();
};

}  // namespace testfix
