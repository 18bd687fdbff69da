// The 3D game's host window: caption, font and text measuring, the two timers, and the display.
#pragma once
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/pictures/Font.h"
#include "platform/renderer/GlWindow.h"
#include "platform/system/Timer.h"

namespace display {

class frmMain {
 public:
  // The window's title as the player sees it (a GL window, whatever the title says).
  static constexpr const char* kCaption = "Direct3D 1st Person Game";
  // Client area at design: 5655 x 4095 twips at 15 twips a pixel.
  static constexpr int kDesignWidth = 377;
  static constexpr int kDesignHeight = 273;

  // Makes the timers (both off, ticking in `pump`); no window and no font yet.
  explicit frmMain(platform::EventPump& pump);
  ~frmMain();
  frmMain(const frmMain&) = delete;
  frmMain& operator=(const frmMain&) = delete;

  // Opens the window (black, at its design size) the first time; shows it again later. The
  // font opens on a worker thread while the window and the GL driver come up, and `alsoStart`
  // (work of the caller's for other threads) starts with it: both once SDL's video is up, never
  // while the start-up question's box is shown. Raises 5 when there is no display; a font that
  // could not be opened is reported first, as it is the first thing asked for.
  void Show(const std::function<void()>& alsoStart = {});
  bool Shown() const { return window_ != nullptr; }
  // The window and its display; raises 91 before Show.
  platform::GlWindow& Window();
  // Closes the window and its display (the program is ending); Show opens a new one.
  void Close();

  const std::string& Caption() const { return caption_; }
  // "Comic Sans MS", 8.25 pt: the overlays measure with it and the back buffer draws with it.
  // The first call waits for the worker and raises its error (53) if the font did not open.
  const platform::Font& Font() const;
  // Width and height of a text in the window's font, in pixels.
  float TextWidth(const std::string& text) const;
  float TextHeight(const std::string& text) const;

  // 1 ms, off at creation: the session switches it on while its world is loaded; each tick is one
  // step of the world.
  platform::Timer nRealTime;
  // 8000 ms, off at creation: the heads-up display's fading message.
  platform::Timer nFadeMsg;

 private:
  // Starts the font's worker, unless it runs or has ended already.
  void StartFont();

  std::string caption_ = kCaption;
  // The worker's result is taken once, on the thread that owns the window.
  mutable std::future<std::unique_ptr<platform::Font>> opening_;
  mutable std::unique_ptr<platform::Font> font_;
  mutable std::exception_ptr failed_;  // the worker's error, raised at every use
  std::unique_ptr<platform::GlWindow> window_;
};

}  // namespace display
