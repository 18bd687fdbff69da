// The frame error reports on their own: errors past the remembered kinds are counted together.
#include "runtime/FrameErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FrameErrors, KindsPastTheLimitAreSaidOnceTogetherAndCounted) {
  std::vector<std::string> lines;
  platform::Log log;
  log.SetReportSink([&](const std::string& line) { lines.push_back(line); });
  const std::string prefix = "Quillmere: a 3D frame failed: ";
  {
    runtime::FrameErrors errors(log);
    // A text that differs every frame (a counter in it) must not grow without end.
    const size_t kinds = runtime::FrameErrors::kMaxKinds;
    for (size_t i = 0; i < kinds + 40; ++i) errors.Failed("at frame " + std::to_string(i));
    ASSERT_EQ(lines.size(), kinds + 1);
    EXPECT_EQ(lines.back(), prefix + "further errors not told apart");
    errors.Succeeded();
    EXPECT_EQ(lines.back(), prefix + "further errors not told apart (repeated 39 times)");
    lines.clear();
    errors.Failed("at frame 3");  // a remembered kind is still told apart
    errors.Failed("at frame 3");
  }
  // The end says what was not said yet.
  EXPECT_EQ(lines, std::vector<std::string>{prefix + "at frame 3 (repeated 2 times)"});
}

}  // namespace
