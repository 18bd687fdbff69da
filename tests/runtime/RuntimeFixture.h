// A 3D game without the front door: a temp program folder, a real settings database, the host
// window on the offscreen driver and a fake clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/DisplayObjects.h"
#include "platform/system/Clock.h"
#include "runtime/Game3D.h"
#include "store/Program.h"
#include "support/SchemaDatabase.h"

namespace runtime {
class Session;
}

namespace testfix {

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The record's column as text (NULL as "<null>").
  std::string Column(const std::string& column) const { return db.Column(column); }
  void WriteMap(const std::string& text) const;

  // The running session.
  runtime::Session& Current() { return *game.CurrentSession(); }
  // The menu is shown when a session starts; its Play button hides it.
  void Play();

  // Set before the host window starts opening its font on a worker thread, which reads the
  // environment: a real, silent sound device and a window of the game's size, not the whole screen.
  struct Environment {
    Environment() {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("QUILLMERE_WINDOWED", "1", 1);
    }
  } environment;
  // The program folder, with Quillmere.mdb made from the schema.
  support::SchemaDatabase db;
  std::filesystem::path dir = std::filesystem::path(db.File()).parent_path();
  std::filesystem::path dbFile = db.File();
  platform::FakeClock clock{1'750'000'000};
  store::Program program;
  display::DisplayObjects display{program.Pump};
  runtime::Game3D game{program, display};
};

}  // namespace testfix
