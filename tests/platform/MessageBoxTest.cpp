// Message boxes without a display: the text goes to standard error and questions answer No. The
// work a box starts once its child is forked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "platform/system/MessageBox.h"
#include "platform/system/Signals.h"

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

namespace {

// Forks a child, as SDL forks the box's child, and answers how many runs of the work the child
// saw (it exits with that count).
int RunsTheChildSaw(const int& runs) {
  const pid_t child = fork();
  if (child == 0) _exit(runs);
  int status = -1;
  while (waitpid(child, &status, 0) == -1) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(MessageBox, WorkWhileShownStartsInTheProgramOnceTheBoxsChildIsForked) {
  int runs = 0;
  pid_t ranIn = 0;
  std::function<void()> work = [&] {
    ++runs;
    ranIn = getpid();
  };
  platform::BeginBoxChild(&work);
  EXPECT_EQ(runs, 0);  // nothing before the child exists
  EXPECT_EQ(RunsTheChildSaw(runs), 0);  // the child never ran it
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranIn, getpid());
  EXPECT_FALSE(work);  // taken: a second child of the same box starts nothing again
  EXPECT_EQ(RunsTheChildSaw(runs), 1);
  EXPECT_EQ(runs, 1);
  platform::EndBoxChild();
}

TEST(MessageBox, WorkWhileShownStaysWithTheCallerWhenNoChildIsForked) {
  int runs = 0;
  std::function<void()> work = [&] { ++runs; };
  platform::BeginBoxChild(&work);
  platform::EndBoxChild();
  // Forks outside a box start nothing, and the work is still the caller's to start.
  EXPECT_EQ(RunsTheChildSaw(runs), 0);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(work);
  // Work that fails to start leaves the fork and the box alone.
  std::function<void()> failing = [] { throw std::runtime_error("no thread"); };
  platform::BeginBoxChild(&failing);
  EXPECT_EQ(RunsTheChildSaw(runs), 0);
  platform::EndBoxChild();
  EXPECT_FALSE(failing);
}
