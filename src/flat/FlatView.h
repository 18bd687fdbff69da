// Puts frmQuillmere on the screen: feeds it the window's events and draws its controls.
#pragma once
#include <memory>

#include "flat/frmQuillmere.h"
#include "platform/FlatWindow.h"

namespace flat {

class FlatView {
 public:
  // Creates the (hidden) window at the form's design size and wires its events to `form`.
  explicit FlatView(frmQuillmere& form);
  // Shows the window and lets the form fit itself to it (Form_Resize).
  void Show();
  // Draws the playfield, the home figure, the craft and the labels as the form left them.
  void Draw();
  // Draws when a tick, a resize or an exposure asked for it since the last draw.
  void DrawIfDue();
  platform::FlatWindow& Window() { return window_; }

 private:
  frmQuillmere& form_;
  platform::FlatWindow window_;
  platform::FlatWindow::Scene scene_;
  long drawnTick_ = -1;
  bool dirty_ = true;
};

}  // namespace flat
