// The three overlays drawn in the game's order on the display's back buffer reach the frame with
// the console over the menu over the heads-up display.
#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "overlay/gConsole.h"
#include "overlay/gHud.h"
#include "overlay/gMenu.h"
#include "platform/renderer/GlWindow.h"
#include "platform/system/EventPump.h"
#include "platform/system/Timer.h"
#include "sound/gSound.h"

namespace {

using Data = testfix::DataFolder;

TEST(OverlayFrame, ConsoleLiesOverMenuWhichHidesTheHud) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Data data;
  bool soundEnabled = true;
  sound::gSound sound(soundEnabled);
  platform::GlWindow display("Direct3D 1st Person Game", 320, 240);
  display.SetDisplayMode(1024, 768, false);
  display.Back().SetFont(&testfix::HostFont());
  display.Back().SetForeColor(0xFFFFFF);
  overlay::OverlayScreen screen = testfix::Screen(1024, 768);
  store::SettingsStore settings;  // never opened: nothing stored
  settings.Record = testfix::SettingsValues();
  testfix::TestWorld world;
  platform::EventPump pump;
  platform::Timer fade(pump);
  int16_t x = 500, y = 350;  // over Easy, below the console
  overlay::gConsole console(screen);
  overlay::gHud hud(screen, fade, [] { return std::string("1st 1(s) - 2nd 2(s) 3(s)"); });
  overlay::gMenu menu(screen, settings, world.map, hud, x, y, [] {});
  console.LoadObject(data.DataPath(), sound);
  menu.LoadObject(data.DataPath(), sound);
  console.AddMessage("a console line");
  hud.FadeMessage("a message the menu covers");

  auto draw = [&] {
    hud.DrawHud(display.Back());
    menu.DrawMenu(display.Back());
    console.DrawConsole(display.Back());
    display.Flip();
    return display.ReadFrame();
  };
  // With the menu and the console closed, the HUD's white text shows over the black frame.
  menu.Visible = false;
  const std::vector<uint32_t> plain = draw();
  int white = 0, other = 0;
  for (uint32_t p : plain) {
    const uint32_t rgb = p & 0x00FFFFFFu;
    white += rgb == 0xFFFFFF;
    other += rgb != 0xFFFFFF && rgb != 0;
  }
  EXPECT_GT(white, 500);
  EXPECT_EQ(other, 0);

  // Then all three: the menu's background covers the whole frame.
  menu.Visible = true;
  console.ToggleConsole();
  const std::vector<uint32_t> frame = draw();
  auto at = [&](int px, int py) {
    return frame[static_cast<size_t>(py) * 1024 + px] & 0x00FFFFFFu;
  };
  EXPECT_EQ(at(700, 100), Data::kPanel);       // the console over the menu's background
  EXPECT_EQ(at(600, 60), Data::kPanel);        // and over the Play button
  EXPECT_EQ(at(100, 100), Data::kBackground);  // the panel's keyed corner shows the menu
  EXPECT_EQ(at(500, 60), Data::kNormal);       // and Play beneath it
  EXPECT_EQ(at(600, 350), Data::kHover);       // Easy under the pointer
  EXPECT_EQ(at(600, 410), Data::kNormal);      // Hard
  EXPECT_EQ(at(503, 355), Data::kPointer);
  // The HUD's score line and message lie under the menu's background.
  for (int py = 720; py < 740; ++py)
    for (int px = 400; px < 624; ++px) ASSERT_EQ(at(px, py), Data::kBackground) << px << ", " << py;
}

}  // namespace
