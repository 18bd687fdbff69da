// Normalising the command line and choosing the switch or the game.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using app::Switch;

// Normalising lowers the case and drops spaces, "+" and "%20". Any other "%" loses only its sign
// and is not decoded, so "%2f" becomes "2f" and not a slash. A switch may follow one "-" or "/",
// but a second dash or trailing words select nothing.
TEST(CommandLine, NormalisedFormsSelectTheirSwitch) {
  struct Case {
    const char* raw;
    const char* normalised;
    Switch which;
  } cases[] = {
      {"Submit+Score", "submitscore", Switch::SubmitScore},
      {"submit%20score", "submitscore", Switch::SubmitScore},
      {"-SUBMITSCORE", "-submitscore", Switch::SubmitScore},
      {"   submitscore  ", "submitscore", Switch::SubmitScore},
      {"setup%20backup", "setupbackup", Switch::SetupBackup},
      {"Setup%20Backup", "setupbackup", Switch::SetupBackup},
      {"/SETUP RESET", "/setupreset", Switch::SetupReset},
      {"setup%restore", "setuprestore", Switch::SetupRestore},
      {"/setuprestore", "/setuprestore", Switch::SetupRestore},
      {"%2fsetupreset", "2fsetupreset", Switch::None},
      {"--setupreset", "--setupreset", Switch::None},
      {"setupreset now", "setupresetnow", Switch::None},
      {"", "", Switch::None},
      {"/3d", "/3d", Switch::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string n = app::NormaliseCmdLine(c.raw);
    EXPECT_EQ(n, c.normalised);
    // Matching gets the text just produced, so a wrong normalisation can fail this check too.
    EXPECT_EQ(app::MatchSwitch(n), c.which);
  }
}

TEST(CommandLine, OnlyAnExactSlash3dStartsThe3DGame) {
  struct Case {
    const char* raw;
    bool is3d;
  } cases[] = {
      {"/3d", true}, {"/3D", true},        {"  /3d  ", true}, {"-3d", false},
      {"3d", false}, {"/3d debug", false}, {"", false},       {"/3%20d", false},
  };
  // The raw text goes in: outer spaces and case do not count, but "/3%20d" is refused although
  // dropping its "%20" would leave "/3d".
  for (const Case& c : cases) EXPECT_EQ(app::Is3DCmdLine(c.raw), c.is3d) << c.raw;
}
