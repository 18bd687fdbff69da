// Message boxes through SDL, the program's own box, or the terminal when no display is reachable.
#include "platform/system/MessageBox.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "platform/system/BoxFocus.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

namespace {

OwnMessageBox& OwnBox() {
  static OwnMessageBox box;
  return box;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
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
               MsgBoxIcon icon, std::function<void()>& whileShown) {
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
  // On X, SDL shows the box from a child: once it is forked, the program may start threads.
  BoxFocus focus(caption);
  std::function<void()> onFork = [&focus, &whileShown] {
    focus.Watch();
    if (whileShown) std::exchange(whileShown, nullptr)();
  };
  BeginBoxChild(&onFork);
  int shown = QuitRequested() ? -1 : SDL_ShowMessageBox(&data, &hit);
  EndBoxChild();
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

// What stands in for a display in a report: the one that is named, or none.
std::string NamedDisplay() {
  if (Named("DISPLAY")) return std::string("DISPLAY=") + std::getenv("DISPLAY");
  if (Named("WAYLAND_DISPLAY"))
    return std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
  return {};
}

MsgBoxResult AskOnTerminal(const std::string& text, const std::string& caption,
                           MsgBoxButtons buttons, bool written) {
  if (!written) WriteOut(text, caption);
  if (buttons != MsgBoxButtons::YesNo) return MsgBoxResult::OK;
  // Nobody can see the question: no answer may be made up for it.
  if (!isatty(STDIN_FILENO)) {
    const std::string display = NamedDisplay();
    Raise(kErrInvalidCall, "MsgBox",
          (display.empty() ? "No display: set DISPLAY or WAYLAND_DISPLAY"
                           : "No display: no box could be shown on " + display) +
              " (the question could not be asked)");
  }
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

void SetOwnMessageBox(OwnMessageBox box) { OwnBox() = std::move(box); }

MsgBoxResult MsgBox(const std::string& text, const std::string& caption, MsgBoxButtons buttons,
                    MsgBoxIcon icon, bool alsoLog, std::function<void()> whileShown) {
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
    // Without X there is nothing to wait for (on Wayland SDL's box is zenity, or nothing).
    const int attempts = Named("DISPLAY") ? 3 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (attempt > 0) SDL_Delay(100);
      int hit = ShowSdlBox(text, caption, buttons, icon, whileShown);
      if (QuitRequested()) return ClosingAnswer(buttons);
      if (hit >= 0) return static_cast<MsgBoxResult>(hit);
    }
    if (OwnBox()) {
      std::optional<MsgBoxResult> answer = OwnBox()(text, caption, buttons, icon);
      if (QuitRequested()) return ClosingAnswer(buttons);
      if (answer) return *answer;
    }
  }
  return AskOnTerminal(text, caption, buttons, written);
}

}  // namespace platform
