// Resolving the game's Windows-style, mixed-case paths, and keeping data names under Data/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system/Paths.h"
#include "support/TempDir.h"

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ + "/Data/Textures/Worlds");
    std::ofstream(root_ + "/Data/Textures/Worlds/Brick.bmp") << "x";
  }
  support::TempDir temp_{"qm_paths"};
  // Members are initialised in the order they are declared, so temp_ must stand before root_.
  std::string root_ = temp_.Str();
};

TEST_F(PathsTest, ResolvesBackslashesAndCase) {
  std::string real = root_ + "/Data/Textures/Worlds/Brick.bmp";
  struct Case {
    // In the last case DATA matches the folder Data, but nothing matches "missing", so the rest of
    // the path keeps the spelling it was given.
    std::string in, out;
  } cases[] = {
      {root_ + "\\Data\\Textures\\Worlds\\Brick.bmp", real},
      {root_ + "\\data\\TEXTURES\\worlds\\brick.BMP", real},
      {root_ + "/DATA/missing/brick.bmp", root_ + "/Data/missing/brick.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ResolvePath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, DataNamesStayUnderTheirRoot) {
  std::string data = root_ + "/Data";
  EXPECT_EQ(platform::ResolveUnder(data, "textures\\worlds\\brick.bmp"),
            data + "/Textures/Worlds/Brick.bmp");
  // Each way out of the root gives an empty string instead of an error: climbing at once, going
  // down one folder and up two, an absolute path, a drive letter, and no name at all.
  const char* escaping[] = {"..\\secret", "Textures/../../x", "/etc/passwd", "C:\\x", ""};
  for (const char* name : escaping) EXPECT_EQ(platform::ResolveUnder(data, name), "") << name;
}

TEST(Paths, ExecutableDirEndsInASlash) {
  std::string dir = platform::ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The folder must be the one this test program runs from, so its own binary has to be found
  // there and be executable.
  EXPECT_EQ(access((dir + "platform_tests").c_str(), X_OK), 0) << dir;
}
