// The host window shown on the offscreen driver, with the settings of a fresh database and no
// Quillmere.ini, so the display is set up as the game would at start.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/DisplayObjects.h"
#include "display/DisplaySetup.h"
#include "platform/system/Config.h"
#include "platform/system/EventPump.h"
#include "store/SettingsRecord.h"
#include "store/SettingsStore.h"
#include "support/SchemaDatabase.h"

class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store::SettingsStore store;
    store.Open(db.File());
    store.Load(clock);
    settings = store.Record;
    display.frmMain.Show();
  }
  void TearDown() override {
    display::RestoreDisplay(display);
    display::ReleaseDisplayObjects(display);
  }

  // Set before the host window starts opening its font on a worker thread, which reads the
  // environment: a window of the game's size, not the whole screen.
  struct Windowed {
    Windowed() { setenv("QUILLMERE_WINDOWED", "1", 1); }
  } windowed;
  support::SchemaDatabase db;
  const platform::Config config{db.Folder() + "Quillmere.ini"};  // none: environment and defaults
  const platform::FakeClock clock;
  store::SettingsRecord settings;
  platform::EventPump pump;
  display::DisplayObjects display{pump};
};
