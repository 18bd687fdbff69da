// The heads-up display: where each text stands, and the message that fades after 8 seconds.
#include "overlay/gHud.h"

#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "platform/renderer/GlWindow.h"
#include "platform/system/EventPump.h"
#include "platform/system/Timer.h"
#include "platform/toolkit/Numbers.h"

namespace {

using overlay::gHud;

class HudTest : public ::testing::Test {
 protected:
  // Moves the fake clock and runs the timers that are due.
  void Advance(int64_t ms) {
    nowMs += ms;
    pump.ServiceTimers(nowMs);
  }

  int64_t nowMs = 1'000'000;
  platform::EventPump pump{[this] { return nowMs; }};
  platform::Timer nFadeMsg{pump};
  std::string score = "1st 40(s) - 2nd 3(s) 7(s)";
};

TEST_F(HudTest, AMessageStaysEightSecondsAfterItsLastRenewal) {
  gHud hud(testfix::Screen(640, 480), nFadeMsg, [&] { return score; });
  EXPECT_EQ(nFadeMsg.Interval(), 8000);
  EXPECT_FALSE(nFadeMsg.Enabled());
  hud.FadeMessage("first");
  Advance(5000);
  EXPECT_EQ(hud.FadeText(), "first");
  hud.FadeMessage("second");
  Advance(7999);  // 12.999 s after the first: the second has 1 ms to go
  EXPECT_EQ(hud.FadeText(), "second");
  Advance(1);
  EXPECT_EQ(hud.FadeText(), "");
  EXPECT_FALSE(nFadeMsg.Enabled());
  // With no message pending, time passes without a tick.
  Advance(60000);
  EXPECT_EQ(hud.FadeText(), "");
}

TEST_F(HudTest, TheHudLetsGoOfTheTimerWhenItGoes) {
  {
    gHud hud(testfix::Screen(640, 480), nFadeMsg, [&] { return score; });
    hud.FadeMessage("pending");
  }
  EXPECT_FALSE(nFadeMsg.Enabled());
  nFadeMsg.SetEnabled(true);
  Advance(8000);  // a tick now reaches no HUD
}

// The picture the HUD must give on a W x H screen, built from the layout rules with DrawText.
std::unique_ptr<platform::Surface> Expected(int W, int H, const std::string& message,
                                            const std::string& scoreLine, int expectedMessageY,
                                            int expectedScoreY) {
  const platform::Font& font = testfix::HostFont();
  const int L = font.TextHeight("A");
  auto want = testfix::BackBuffer(W, H);
  want->DrawText(W - 10 - font.TextWidth(gHud::kKeyHelp), 5, gHud::kKeyHelp);
  for (int i = 0; i < 4; ++i)
    want->DrawText(W - 10 - font.TextWidth(gHud::kWarpOptions[i]), (i + 2) * L + 5,
                   gHud::kWarpOptions[i]);
  auto centred = [&](const std::string& t) {
    return static_cast<int>(platform::RoundHalfEven(W / 2.0 - font.TextWidth(t) / 2.0));
  };
  if (!message.empty()) want->DrawText(centred(message), expectedMessageY, message);
  want->DrawText(centred(scoreLine), expectedScoreY, scoreLine);
  return want;
}

TEST_F(HudTest, TextsStandWhereTheLayoutPutsThem) {
  const int L = testfix::HostFont().TextHeight("A");
  struct Case {
    int W, H;
    std::string message;
    int messageY, scoreY;
  };
  const std::string msg =
      "Penalty clock started, run from the streets far enough to start the pitch black clock.";
  for (const Case& c :
       {Case{640, 480, "", 0, 440},
        Case{640, 480, msg, static_cast<int>(platform::RoundHalfEven(320 - L / 2.0)), 440},
        Case{1024, 768, msg, static_cast<int>(platform::RoundHalfEven(512 - L / 2.0)), 728}}) {
    overlay::OverlayScreen screen = testfix::Screen(c.W, c.H);
    gHud hud(screen, nFadeMsg, [&] { return score; });
    if (!c.message.empty()) hud.FadeMessage(c.message);
    auto back = testfix::BackBuffer(c.W, c.H);
    hud.DrawHud(*back);
    EXPECT_TRUE(testfix::SamePixels(
        *back, *Expected(c.W, c.H, c.message, "Scores: " + score, c.messageY, c.scoreY)))
        << c.W << " x " << c.H << " message: " << !c.message.empty();
  }
}

TEST_F(HudTest, IdleWithNoScoresShowsTheBareSeparatorCentredOnTheDisplay) {
  // Through the real display on the offscreen driver: the back buffer reaches the frame.
  platform::GlWindow display("Direct3D 1st Person Game", 320, 240);
  display.SetDisplayMode(640, 480, false);
  display.Back().SetFont(&testfix::HostFont());
  display.Back().SetForeColor(0xFFFFFF);
  overlay::OverlayScreen screen = testfix::Screen(640, 480);
  gHud hud(screen, nFadeMsg, [] { return std::string(" - "); });
  hud.DrawHud(display.Back());
  auto want = Expected(640, 480, "", "Scores:  - ", 0, 440);
  display.Flip();
  const std::vector<uint32_t> frame = display.ReadFrame();
  int white = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool ink = (want->GetPixel(x, y) >> 24) != 0;
      const uint32_t got = frame[static_cast<size_t>(y) * 640 + x] & 0x00FFFFFFu;
      ASSERT_EQ(got, ink ? 0xFFFFFFu : 0u) << x << ", " << y;
      white += ink;
    }
  }
  EXPECT_GT(white, 0);
}

}  // namespace
