// The host window: its caption, font and the two timers as the overlays and the world expect them.
#include "display/frmMain.h"
#include "platform/system/EventPump.h"

#include <gtest/gtest.h>

namespace {

TEST(frmMain, FontCaptionAndTimersAsDesigned) {
  platform::EventPump pump;
  display::frmMain f(pump);
  EXPECT_EQ(f.Caption(), "Direct3D 1st Person Game");
  EXPECT_EQ(f.Font().RequestedFamily(), "Comic Sans MS");
  EXPECT_DOUBLE_EQ(f.Font().Points(), 8.25);
  EXPECT_EQ(f.Font().PixelSize(), 11);  // 8.25 pt at 96 dpi
  EXPECT_GT(f.TextHeight("A"), 8.0f);
  EXPECT_LT(f.TextHeight("A"), 20.0f);
  EXPECT_GT(f.TextWidth("WWWW"), f.TextWidth("iiii"));
  EXPECT_EQ(f.TextWidth(""), 0.0f);
  EXPECT_EQ(f.nRealTime.Interval(), 1);
  EXPECT_FALSE(f.nRealTime.Enabled());
  EXPECT_EQ(f.nFadeMsg.Interval(), 8000);
  EXPECT_FALSE(f.nFadeMsg.Enabled());
  EXPECT_FALSE(f.Shown());
}

}  // namespace
