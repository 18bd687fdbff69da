// The 3D game's host window.
#include "display/frmMain.h"

#include "platform/toolkit/RuntimeError.h"

namespace display {

frmMain::frmMain(platform::EventPump& pump)
    : nRealTime(pump, {}, 1, false), nFadeMsg(pump, {}, 8000, false) {}

frmMain::~frmMain() = default;

namespace {
std::unique_ptr<platform::Font> OpenFont() {
  return std::make_unique<platform::Font>("Comic Sans MS", 8.25);
}
}  // namespace

void frmMain::StartFont() {
  if (font_ || failed_ || opening_.valid()) return;
  opening_ = std::async(std::launch::async, OpenFont);
}

void frmMain::Show(const std::function<void()>& alsoStart) {
  if (!window_) {
    try {
      // Workers start once SDL's video start has given the environment back (fontconfig and
      // FreeType read it): the font opens while the window and the GL driver come up.
      window_ = std::make_unique<platform::GlWindow>(caption_, kDesignWidth, kDesignHeight, [&] {
        StartFont();
        if (alsoStart) alsoStart();
      });
    } catch (...) {
      StartFont();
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
    } else if (!failed_) {
      try {
        font_ = OpenFont();  // asked for before the window was opened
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
