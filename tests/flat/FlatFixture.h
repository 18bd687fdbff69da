// A loaded frmQuillmere without a window, with a fake clock and a seeded random generator.
#pragma once
#include <gtest/gtest.h>

#include "flat/frmQuillmere.h"
#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Random.h"

namespace flat {

class FlatFixture : public ::testing::Test {
 protected:
  static constexpr double kW = 12225, kH = 8295;  // the design client area

  void SetUp() override {
    form.Form_Load(nullptr);
    form.Form_Resize(kW, kH);
  }

  // Holds `keyCode` for `ticks` ticks, then lets it go.
  void Hold(int keyCode, int ticks = 1) {
    form.Picture1_KeyDown(keyCode, 0);
    for (int i = 0; i < ticks; ++i) form.Timer1_Timer();
    form.Picture1_KeyUp(keyCode, 0);
  }

  platform::EventPump pump;
  platform::FakeClock clock{1'700'000'000};
  platform::Random random{1234};
  frmQuillmere form{pump, clock, random};
};

}  // namespace flat
