// Modal message boxes: SDL's box on a display, the terminal (or standard error) without one.
#pragma once
#include <functional>
#include <string>

namespace platform {

enum class MsgBoxButtons { OK, YesNo };
enum class MsgBoxIcon { None, Critical, Question, Exclamation, Information };
enum class MsgBoxResult { OK, Yes, No };

// True when an X or Wayland display is named in the environment.
bool HaveDisplay();

// Shows `text` under `caption` and waits for an answer. For YesNo, Yes is the default button
// (Return answers Yes, Escape answers No).
// With no display (no DISPLAY/WAYLAND_DISPLAY, or SDL cannot show a box) caption and text go to
// standard error; a YesNo question is then asked on the terminal when standard input is one
// (an empty line answers Yes), else it is answered No. OK boxes answer OK.
// CR LF line ends in `text` are shown as plain line ends.
// With `alsoLog`, a box shown on screen is also written to standard error, for logs.
// `whileShown` is work to do while the box waits for its answer. It runs where SDL shows the box
// from a child process of its own (on X): in the program, right after that child is forked, so
// the child has none of the threads it starts. Where the box is shown otherwise it does not run.
MsgBoxResult MsgBox(const std::string& text, const std::string& caption,
                    MsgBoxButtons buttons = MsgBoxButtons::OK, MsgBoxIcon icon = MsgBoxIcon::None,
                    bool alsoLog = false, std::function<void()> whileShown = {});

}  // namespace platform
