// The 3D game's host window.
#include "display/frmMain.h"

#include "platform/RuntimeError.h"

namespace display {

frmMain::frmMain(platform::EventPump& pump)
    : nRealTime(pump, {}, 1, false),
      nFadeMsg(pump, {}, 8000, false),
      font_(std::make_unique<platform::Font>("Comic Sans MS", 8.25)) {}

frmMain::~frmMain() = default;

void frmMain::Show() {
  if (!window_) {
    window_ = std::make_unique<platform::Display>(caption_, kDesignWidth, kDesignHeight);
  } else {
    window_->Show();
  }
}

platform::Display& frmMain::Window() {
  if (!window_) platform::Raise(platform::kErrObjectNotSet, "The host window is not shown");
  return *window_;
}

void frmMain::Close() { window_.reset(); }

float frmMain::TextWidth(const std::string& text) const {
  return static_cast<float>(font_->TextWidth(text));
}

float frmMain::TextHeight(const std::string& text) const {
  return static_cast<float>(font_->TextHeight(text));
}

}  // namespace display
