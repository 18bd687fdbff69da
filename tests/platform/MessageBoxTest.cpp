// Message boxes where SDL shows none: the program's own box, else standard error, and a question
// nobody can see raises. The work a box starts once its child is forked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/system/MessageBox.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/RuntimeError.h"

namespace {

// Standard input from /dev/null while it lives: no terminal to ask on.
class NoTerminal {
 public:
  NoTerminal() : saved_(dup(STDIN_FILENO)), null_(open("/dev/null", O_RDONLY)) {
    dup2(null_, STDIN_FILENO);
  }
  ~NoTerminal() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    close(null_);
  }

 private:
  int saved_, null_;
};

}  // namespace

// Where no box can be shown and there is no terminal, boxes go to standard error; a question
// cannot be answered unseen, so it raises error 5 with what stood in the way. The program's own
// box is tried first wherever a display is named.
TEST(MessageBox, WithoutBoxOrTerminalAQuestionRaises) {
  struct Case {
    const char* wayland;  // nullptr: no display at all
    const char* description;
    int ownBoxAsked;
  };
  const Case cases[] = {
      {nullptr, "No display: set DISPLAY or WAYLAND_DISPLAY", 0},
      {"no-such-compositor",
       "No display: no box could be shown on WAYLAND_DISPLAY=no-such-compositor", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wayland ? c.wayland : "no display");
    unsetenv("DISPLAY");
    if (c.wayland)
      setenv("WAYLAND_DISPLAY", c.wayland, 1);
    else
      unsetenv("WAYLAND_DISPLAY");
    int asked = 0;
    platform::SetOwnMessageBox([&](const std::string&, const std::string&, platform::MsgBoxButtons,
                                   platform::MsgBoxIcon) -> std::optional<platform::MsgBoxResult> {
      ++asked;
      return std::nullopt;
    });
    NoTerminal noTerminal;
    testing::internal::CaptureStderr();
    auto ok = platform::MsgBox("line one\r\nline two", "Caption", platform::MsgBoxButtons::OK,
                               platform::MsgBoxIcon::Critical);
    std::string description;
    try {
      platform::MsgBox("continue?", "Question", platform::MsgBoxButtons::YesNo,
                       platform::MsgBoxIcon::Critical);
      ADD_FAILURE() << "the question was answered unseen";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, 5);
      description = e.description;
    }
    std::string err = testing::internal::GetCapturedStderr();
    platform::SetOwnMessageBox(nullptr);
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(ok, platform::MsgBoxResult::OK);
    EXPECT_EQ(description.rfind(c.description, 0), 0u) << description;
    EXPECT_EQ(asked, c.ownBoxAsked);
    EXPECT_NE(err.find("Caption: line one\nline two"), std::string::npos) << err;
    EXPECT_NE(err.find("Question: continue?"), std::string::npos) << err;
  }
}

// SDL shows no box on a Wayland display without zenity: the program's own box answers.
TEST(MessageBox, TheProgramsOwnBoxWhereSdlShowsNone) {
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "no-such-compositor", 1);
  std::string seen;
  platform::SetOwnMessageBox([&](const std::string& text, const std::string& caption,
                                 platform::MsgBoxButtons buttons,
                                 platform::MsgBoxIcon) -> std::optional<platform::MsgBoxResult> {
    seen = caption + ": " + text;
    return buttons == platform::MsgBoxButtons::YesNo ? platform::MsgBoxResult::Yes
                                                     : platform::MsgBoxResult::OK;
  });
  NoTerminal noTerminal;
  auto answer = platform::MsgBox("continue?", "Question", platform::MsgBoxButtons::YesNo,
                                 platform::MsgBoxIcon::Critical);
  platform::SetOwnMessageBox(nullptr);
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(answer, platform::MsgBoxResult::Yes);
  EXPECT_EQ(seen, "Question: continue?");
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
  EXPECT_EQ(runs, 0);                   // nothing before the child exists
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
