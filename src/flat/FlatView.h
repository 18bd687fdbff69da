// Puts frmQuillmere on the screen: feeds it the window's events and draws its controls.
#pragma once
#include <vector>

#include "flat/frmQuillmere.h"
#include "platform/widgets/FlatWindow.h"

namespace flat {

class FlatView {
 public:
  // Creates the (hidden) window at the form's design size and wires its events to `form`.
  explicit FlatView(frmQuillmere& form);
  // Shows the window and lets the form fit itself to it (Form_Resize).
  void Show();
  // Draws the playfield, the home figure, the craft and the labels as the form left them.
  void Draw();
  // Draws only when something visible changed since the last draw: a control moved or changed,
  // the picture has dots or a clear queued, or the window was resized or exposed. An idle game
  // thus costs no drawing at all. Answers whether it drew.
  bool DrawIfDue();
  platform::FlatWindow& Window() { return window_; }

 private:
  bool SceneChanged() const;
  void Remember();
  frmQuillmere& form_;
  platform::FlatWindow window_;
  platform::FlatWindow::Scene scene_;
  bool dirty_ = true;
  // The controls as last drawn, in the scene's order.
  std::vector<platform::FlatShape> drawnShapes_;
  std::vector<platform::FlatLine> drawnLines_;
  std::vector<platform::FlatLabel> drawnLabels_;
};

}  // namespace flat
