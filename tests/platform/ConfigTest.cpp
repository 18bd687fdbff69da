// Quillmere.ini values and their environment overrides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/system/Config.h"
#include "support/TempDir.h"

// Writes a small ini file and checks how a setting is looked up: the environment first, then the
// file, then the caller's default.
TEST(Config, IniValuesWithEnvironmentOverride) {
  support::TempDir temp("qm_cfg");
  const std::string dir = temp.Str();
  std::string ini = dir + "/Quillmere.ini";
  std::ofstream(ini)
      << "; comment\n[Quillmere]\nScoreServerHost = a.example\n[Other]\nWindowed=1\n";
  // Variables inherited from the shell would override the file and spoil the checks.
  unsetenv("QUILLMERE_SCORESERVERHOST");
  unsetenv("QUILLMERE_WINDOWED");
  const platform::Config config(ini);
  EXPECT_EQ(config.Value("ScoreServerHost"), "a.example");
  EXPECT_EQ(config.Value("scoreserverhost"), "a.example");
  // The key stands under [Other], yet its 1 is found and wins over the default 0.
  EXPECT_EQ(config.Value("Windowed", "0"), "1");
  EXPECT_EQ(config.Value("Missing", "dflt"), "dflt");
  setenv("QUILLMERE_WINDOWED", "0", 1);
  EXPECT_EQ(config.Value("Windowed"), "0");
  unsetenv("QUILLMERE_WINDOWED");
  // Read once: a change to the file later is not seen by the settings already read.
  std::ofstream(ini) << "[Quillmere]\nScoreServerHost = b.example\n";
  EXPECT_EQ(config.Value("ScoreServerHost"), "a.example");
  // A new Config reads the file again and sees the change.
  EXPECT_EQ(platform::Config(ini).Value("ScoreServerHost"), "b.example");
  EXPECT_EQ(platform::Config(dir + "/absent.ini").Value("ScoreServerHost", "fallback"), "fallback");
}
