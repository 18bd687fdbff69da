// Message boxes without a display: the text goes to standard error and questions answer No.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/MessageBox.h"

TEST(MessageBox, WithoutDisplayOrTerminal) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  int saved = dup(STDIN_FILENO);
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, STDIN_FILENO);

  testing::internal::CaptureStderr();
  auto ok = platform::MsgBox("line one\r\nline two", "Caption", platform::MsgBoxButtons::OK,
                             platform::MsgBoxIcon::Critical);
  auto yesNo = platform::MsgBox("continue?", "Question", platform::MsgBoxButtons::YesNo,
                                platform::MsgBoxIcon::Critical);
  std::string err = testing::internal::GetCapturedStderr();

  dup2(saved, STDIN_FILENO);
  close(saved);
  close(devnull);
  EXPECT_EQ(ok, platform::MsgBoxResult::OK);
  EXPECT_EQ(yesNo, platform::MsgBoxResult::No);
  EXPECT_NE(err.find("Caption"), std::string::npos) << err;
  EXPECT_NE(err.find("line one\nline two"), std::string::npos) << err;
  EXPECT_NE(err.find("continue?"), std::string::npos) << err;
}
