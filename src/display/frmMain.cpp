// The 3D game's host window.
#include "display/frmMain.h"

#include "platform/toolkit/RuntimeError.h"

namespace display {

frmMain::frmMain(platform::EventPump& pump)
    : nRealTime(pump, {}, 1, false),
      nFadeMsg(pump, {}, 8000, false),
      // Started after the start-up question is answered: no worker runs while a message box's
      // child is forked. The font touches neither SDL's video nor GL.
      opening_(std::async(std::launch::async,
                          [] { return std::make_unique<platform::Font>("Comic Sans MS", 8.25); })) {}

frmMain::~frmMain() = default;

void frmMain::Show() {
  if (!window_) {
    // The window's video start changes the process's environment for a moment (SDL must not find
    // the bus), and fontconfig and FreeType read it while the font opens: the font is done first.
    if (opening_.valid()) opening_.wait();
    try {
      window_ = std::make_unique<platform::GlWindow>(caption_, kDesignWidth, kDesignHeight);
    } catch (...) {
      Font();  // the font's own error, if it has one, was the first to happen
      throw;
    }
  } else {
    window_->Show();
  }
}

const platform::Font& frmMain::Font() const {
  if (!font_) {
    if (opening_.valid()) {
      try {
        font_ = opening_.get();
      } catch (...) {
        failed_ = std::current_exception();
      }
    }
    if (failed_) std::rethrow_exception(failed_);
  }
  return *font_;
}

platform::GlWindow& frmMain::Window() {
  if (!window_) platform::Raise(platform::kErrObjectNotSet, "The host window is not shown");
  return *window_;
}

void frmMain::Close() { window_.reset(); }

float frmMain::TextWidth(const std::string& text) const {
  return static_cast<float>(Font().TextWidth(text));
}

float frmMain::TextHeight(const std::string& text) const {
  return static_cast<float>(Font().TextHeight(text));
}

}  // namespace display
