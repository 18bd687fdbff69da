// Quillmere.ini values and their environment overrides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Config.h"

TEST(Config, IniValuesWithEnvironmentOverride) {
  char tmpl[] = "/tmp/qm_cfg_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string ini = dir + "/Quillmere.ini";
  std::ofstream(ini)
      << "; comment\n[Quillmere]\nScoreServerHost = a.example\n[Other]\nWindowed=1\n";
  unsetenv("QUILLMERE_SCORESERVERHOST");
  unsetenv("QUILLMERE_WINDOWED");
  platform::SetConfigFile(ini);
  EXPECT_EQ(platform::ConfigValue("ScoreServerHost"), "a.example");
  EXPECT_EQ(platform::ConfigValue("scoreserverhost"), "a.example");
  EXPECT_EQ(platform::ConfigValue("Windowed", "0"), "1");
  EXPECT_EQ(platform::ConfigValue("Missing", "dflt"), "dflt");
  setenv("QUILLMERE_WINDOWED", "0", 1);
  EXPECT_EQ(platform::ConfigValue("Windowed"), "0");
  unsetenv("QUILLMERE_WINDOWED");
  platform::SetConfigFile(dir + "/absent.ini");
  EXPECT_EQ(platform::ConfigValue("ScoreServerHost", "fallback"), "fallback");
  platform::SetConfigFile({});
  std::filesystem::remove_all(dir);
}
