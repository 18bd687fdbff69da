// Modal message boxes: SDL's box on a display, else the program's own, else the terminal.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class MsgBoxButtons { OK, YesNo };
enum class MsgBoxIcon { None, Critical, Question, Exclamation, Information };
enum class MsgBoxResult { OK, Yes, No };

// True when an X or Wayland display is named in the environment.
bool HaveDisplay();

// A box of the program's own, drawn in a window, for where SDL cannot show its box (on Wayland
// SDL needs zenity): the answer, or nullopt when it cannot be shown either. It is drawn by a layer
// above this one, which hands it over once at the start; until then there is none.
using OwnMessageBox = std::function<std::optional<MsgBoxResult>(
    const std::string& text, const std::string& caption, MsgBoxButtons buttons, MsgBoxIcon icon)>;
void SetOwnMessageBox(OwnMessageBox box);

// Shows `text` under `caption` and waits for an answer. For YesNo, Yes is the default button
// (Return answers Yes, Escape answers No).
// On a display (DISPLAY or WAYLAND_DISPLAY) the box is SDL's; on an X server without a window
// manager it is given the keyboard (BoxFocus). Where SDL cannot show it, the program's own box
// is shown (SetOwnMessageBox). Where neither can be shown (no display, or none reached), caption
// and text go to standard error, and a YesNo question is asked on the terminal when standard
// input is one (an empty line answers Yes). A question that cannot be asked there either raises
// error 5: it is never taken as No unseen. OK boxes answer OK.
// CR LF line ends in `text` are shown as plain line ends.
// With `alsoLog`, a box shown on screen is also written to standard error, for logs.
// `whileShown` is work to do while the box waits for its answer. It runs where SDL shows the box
// from a child process of its own (on X): in the program, right after that child is forked, so
// the child has none of the threads it starts. Where the box is shown otherwise it does not run.
MsgBoxResult MsgBox(const std::string& text, const std::string& caption,
                    MsgBoxButtons buttons = MsgBoxButtons::OK, MsgBoxIcon icon = MsgBoxIcon::None,
                    bool alsoLog = false, std::function<void()> whileShown = {});

}  // namespace platform
