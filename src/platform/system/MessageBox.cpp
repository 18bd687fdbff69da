// Message boxes through SDL, with a terminal fallback when no display is reachable.
#include "platform/MessageBox.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/EventPump.h"
#include "platform/EventSink.h"

namespace platform {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

namespace {

// SDL shows its box from a forked child and waits for it in waitpid, which a signal does not
// interrupt. While a box is up, a quit signal kills that child (the children that were not there
// before the box), and the child dies with the program even when the program is killed.
// Namespace scope because the signal handler must reach them.
constexpr int kMaxChildren = 64;
volatile std::sig_atomic_t gBoxShowing = 0;
pid_t gBoxParent = 0;
pid_t gChildrenBefore[kMaxChildren];
int gChildrenBeforeCount = 0;

// The children of the main thread, from /proc (async-signal-safe: open, read, close only).
int ReadChildren(pid_t* out, int max) {
  char path[64] = "/proc/";
  char digits[16];
  int n = 0;
  for (pid_t p = gBoxParent; p > 0; p /= 10) digits[n++] = static_cast<char>('0' + p % 10);
  int at = 6;
  auto putPid = [&] {
    for (int i = n - 1; i >= 0; --i) path[at++] = digits[i];
  };
  putPid();
  for (const char* t = "/task/"; *t; ++t) path[at++] = *t;
  putPid();
  for (const char* t = "/children"; *t; ++t) path[at++] = *t;
  path[at] = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int count = 0;
  pid_t current = 0;
  bool inNumber = false;
  char buf[256];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (buf[i] >= '0' && buf[i] <= '9') {
        current = current * 10 + (buf[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        if (count < max) out[count++] = current;
        current = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber && count < max) out[count++] = current;
  close(fd);
  return count;
}

// In SDL's box child: it must not outlive the program, and it ignores the parent's quit handlers.
void OnForkInChild() {
  if (!gBoxShowing) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &dfl, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent died before the line above, or a quit came before the box could be shown.
  if (getppid() != gBoxParent || QuitRequested()) _exit(1);
}

// The answer a box gives when it is closed without a choice.
MsgBoxResult ClosingAnswer(MsgBoxButtons buttons) {
  return buttons == MsgBoxButtons::YesNo ? MsgBoxResult::No : MsgBoxResult::OK;
}

std::string PlainLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

Uint32 SdlIconFlag(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Critical:
      return SDL_MESSAGEBOX_ERROR;
    case MsgBoxIcon::Exclamation:
      return SDL_MESSAGEBOX_WARNING;
    case MsgBoxIcon::Question:
    case MsgBoxIcon::Information:
      return SDL_MESSAGEBOX_INFORMATION;
    case MsgBoxIcon::None:
      break;
  }
  return 0;
}

// -1 when SDL could not show the box.
int ShowSdlBox(const std::string& text, const std::string& caption, MsgBoxButtons buttons,
               MsgBoxIcon icon) {
  SDL_MessageBoxButtonData ok[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
       static_cast<int>(MsgBoxResult::OK), "OK"}};
  SDL_MessageBoxButtonData yesNo[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MsgBoxResult::Yes), "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MsgBoxResult::No), "No"}};
  std::string body = PlainLineEnds(text);
  SDL_MessageBoxData data{};
  data.flags = SdlIconFlag(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;  // Yes, then No
  data.title = caption.c_str();
  data.message = body.c_str();
  if (buttons == MsgBoxButtons::YesNo) {
    data.numbuttons = 2;
    data.buttons = yesNo;
  } else {
    data.numbuttons = 1;
    data.buttons = ok;
  }
  int hit = -1;
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, OnForkInChild); });
  gBoxParent = getpid();
  gChildrenBeforeCount = ReadChildren(gChildrenBefore, kMaxChildren);
  gBoxShowing = 1;
  int shown = QuitRequested() ? -1 : SDL_ShowMessageBox(&data, &hit);
  gBoxShowing = 0;
  if (shown != 0) return -1;
  if (hit < 0) return static_cast<int>(ClosingAnswer(buttons));
  return hit;
}

bool WriteOut(const std::string& text, const std::string& caption) {
  std::cerr << caption << ": " << PlainLineEnds(text) << std::endl;
  return true;
}

// One line from standard input; false at its end or when a quit signal arrives while waiting
// (poll, unlike a read, is never resumed after a signal).
bool ReadAnswerLine(std::string& line) {
  for (;;) {
    if (QuitRequested()) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    char c;
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
}

MsgBoxResult AskOnTerminal(const std::string& text, const std::string& caption,
                           MsgBoxButtons buttons, bool written) {
  if (!written) WriteOut(text, caption);
  if (buttons != MsgBoxButtons::YesNo) return MsgBoxResult::OK;
  if (!isatty(STDIN_FILENO)) return MsgBoxResult::No;
  for (;;) {
    std::cerr << "[Y/n] " << std::flush;
    std::string line;
    if (!ReadAnswerLine(line)) return MsgBoxResult::No;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line == "y" || line == "Y" || line == "yes" || line == "Yes")
      return MsgBoxResult::Yes;
    if (line == "n" || line == "N" || line == "no" || line == "No") return MsgBoxResult::No;
  }
}

}  // namespace

void EndMessageBoxOnSignal() {
  if (!gBoxShowing) return;
  pid_t now[kMaxChildren];
  int count = ReadChildren(now, kMaxChildren);
  for (int i = 0; i < count; ++i) {
    bool before = false;
    for (int j = 0; j < gChildrenBeforeCount; ++j) before = before || gChildrenBefore[j] == now[i];
    if (!before) kill(now[i], SIGKILL);
  }
}

MsgBoxResult MsgBox(const std::string& text, const std::string& caption, MsgBoxButtons buttons,
                    MsgBoxIcon icon, bool alsoLog) {
  bool written = false;
  // A quit asked before or while the box is up closes it as its close button would.
  if (QuitRequested()) {
    if (alsoLog) WriteOut(text, caption);
    return ClosingAnswer(buttons);
  }
  if (HaveDisplay()) {
    // Before the box, so a log shows what the program waits on.
    if (alsoLog) written = WriteOut(text, caption);
    // An X server that is resetting (its last client just left) refuses for a moment: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      int hit = ShowSdlBox(text, caption, buttons, icon);
      if (QuitRequested()) return ClosingAnswer(buttons);
      if (hit >= 0) return static_cast<MsgBoxResult>(hit);
      SDL_Delay(100);
    }
  }
  return AskOnTerminal(text, caption, buttons, written);
}

}  // namespace platform
