// A 3D game without the front door: a temp program folder, a real settings database, the host
// window on the offscreen driver, a fake clock and a captured console.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "runtime/Game3D.h"
#include "store/Program.h"

namespace runtime {
class Session;
}

namespace testfix {

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The record's column as text (NULL as "<null>").
  std::string Column(const std::string& column) const;
  void WriteMap(const std::string& text) const;

  // The running session.
  runtime::Session& Current() { return *game.CurrentSession(); }
  // The menu is shown when a session starts; its Play button hides it.
  void Play();

  std::filesystem::path dir;
  std::filesystem::path dbFile;
  platform::FakeClock clock{1'750'000'000};
  std::vector<std::string> console;
  store::Program program;
  runtime::Game3D game{program};
};

}  // namespace testfix
