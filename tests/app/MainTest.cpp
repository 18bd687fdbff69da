// The error report's text and Main's handling of errors and answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/Main.h"
#include "store/Program.h"

TEST(Main, ErrorReportTextKeepsTheCommandLineAsTyped) {
  EXPECT_EQ(app::ErrorReportText(53, "quillmere", "File not found", " Setup%20Restore "),
            "Error Number: 53\r\nSource: quillmere\r\nDescription: File not found\r\n"
            "CmdLine:  Setup%20Restore ");
  EXPECT_EQ(app::ErrorReportText(-2147467259, "", "", ""),
            "Error Number: -2147467259\r\nSource: \r\nDescription: \r\nCmdLine: ");
}

// With no display and no terminal, the 3D warning is answered No: the program ends at once,
// with no error report and a zero status.
TEST(Main, Declined3DWarningEndsQuietly) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  int saved = dup(STDIN_FILENO);
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, STDIN_FILENO);
  testing::internal::CaptureStderr();
  store::Program program;
  int status = app::Main(program, " /3D ");
  std::string err = testing::internal::GetCapturedStderr();
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(devnull);
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("WARNING: The 3D version of Quillmere"), std::string::npos) << err;
  EXPECT_EQ(err.find("Orvanta Error"), std::string::npos) << err;
  EXPECT_EQ(program.CmdLine, " /3D ");
}
