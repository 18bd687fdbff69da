// A 3D game without the front door: a temp program folder, a real settings database, the host
// window on the offscreen driver, a fake clock and a captured console.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace testfix {

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The record's column as text (NULL as "<null>").
  std::string Column(const std::string& column) const;
  void WriteMap(const std::string& text) const;

  std::filesystem::path dir;
  std::filesystem::path dbFile;
  platform::FakeClock clock{1'750'000'000};
  std::vector<std::string> console;
};

}  // namespace testfix
