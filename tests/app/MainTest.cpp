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

// With no display and no terminal, nobody can answer the 3D warning: it is never taken as No with
// a zero status, but ends in one error report and a non-zero status.
TEST(Main, Unseen3DWarningIsAnErrorReport) {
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
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("WARNING: The 3D version of Quillmere"), std::string::npos) << err;
  const size_t report =
      err.find("Orvanta Error: Error Number: 5\nSource: MsgBox\nDescription: No display");
  EXPECT_NE(report, std::string::npos) << err;
  EXPECT_EQ(err.find("Orvanta Error", report + 1), std::string::npos)
      << "more than one report: " << err;
  EXPECT_EQ(program.CmdLine, " /3D ");
}
