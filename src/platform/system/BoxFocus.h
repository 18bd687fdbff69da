// Gives the keyboard to a message box on an X server that has no window manager.
#pragma once
#include <memory>
#include <string>

namespace platform {

// Without a window manager X gives the keyboard to whatever window is under the pointer, so a
// box that opens elsewhere does not hear Return. This watches the X server named by DISPLAY for
// the box's window (a top-level window titled `title`, mapped after Watch) and sets the input
// focus on it once it is mapped. It has a connection of its own and uses XCB, whose errors are
// replies: a box gone before its focus was set costs nothing, and Xlib's process-wide error
// handler is never touched. Where a window manager runs, or no X server is reached, it does
// nothing (the window manager gives new windows the keyboard).
class BoxFocus {
 public:
  explicit BoxFocus(std::string title);
  // Stops watching (and waits for the watcher).
  ~BoxFocus();
  BoxFocus(const BoxFocus&) = delete;
  BoxFocus& operator=(const BoxFocus&) = delete;

  // Connects and, without a window manager, starts watching on a thread of its own. Call it
  // where a new thread is safe (after the box's child is forked). Once only; later calls do
  // nothing.
  void Watch();
  // Waits until the focus was set, at most `ms` milliseconds; true when it was (tests).
  bool WaitFocused(int ms);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
