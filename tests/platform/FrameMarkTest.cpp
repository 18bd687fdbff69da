// The first-frame marks the start-up measurement reads.
#include "platform/system/FrameMark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FrameMark, EachMarkWritesItsFirstFrameOnceAndNothingWithoutTheVariable) {
  const std::string file = "/tmp/qm_frame_mark_" + std::to_string(::getpid());
  std::remove(file.c_str());
  unsetenv("QM_FRAME_MARK");
  platform::FrameMark unasked("flat");
  unasked.Shown();
  EXPECT_TRUE(Lines(file).empty());

  setenv("QM_FRAME_MARK", file.c_str(), 1);
  platform::FrameMark flat("flat"), threeD("3d");
  flat.Shown();
  flat.Shown();
  threeD.Shown();
  unasked.Shown();  // its first frame is behind it, asked or not
  const std::vector<std::string> lines = Lines(file);
  unsetenv("QM_FRAME_MARK");
  std::remove(file.c_str());
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& [line, what] : {std::pair{lines[0], "flat "}, std::pair{lines[1], "3d "}}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind(what, 0), 0u);
    // Seconds since the epoch with nanoseconds: a plausible time now, nine decimals.
    const std::string time = line.substr(std::string(what).size());
    ASSERT_EQ(time.size() - time.find('.'), 10u);
    EXPECT_GT(std::stod(time), 1.7e9);
  }
}

}  // namespace
