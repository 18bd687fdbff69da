// The heads-up display: key help, warp options, the fading message and the score line.
#pragma once
#include <functional>
#include <string>

#include "overlay/OverlayScreen.h"
#include "overlay/TextCache.h"

namespace platform {
class Surface;
class Timer;
}  // namespace platform

namespace overlay {

class gHud {
 public:
  static constexpr int kFadeMs = 8000;
  static constexpr const char* kKeyHelp =
      "E=Forward, D=Back, W/R=Sideways, S/F=Rotate, SPACE=Climb Jump, BTN1/BTN2=Flippers, BTN3=Act "
      "Tough, "
      "BTN4=Auto Move, SCROLL=Adjust Speed, ESC=Menu, ~=Console (? for commands)";
  static constexpr const char* kWarpOptions[4] = {
      "A mythical black act returning to start.", "1 = Warp random to a pitch black sight.",
      "2 = Ride out to pitch black by your self.", "0 = Forfeit timed score, and warp back."};

  // `nFadeMsg` is the host window's fade timer: set here to 8000 ms and off, and its tick calls
  // FadeClear. `theScore` gives the score text (gControls.TheScore). Both, and `screen`, must
  // outlive the HUD; the destructor switches the timer off and takes its tick back.
  gHud(const OverlayScreen& screen, platform::Timer& nFadeMsg,
       std::function<std::string()> theScore);
  ~gHud();
  gHud(const gHud&) = delete;
  gHud& operator=(const gHud&) = delete;

  // Key help and warp options right-aligned 10 pixels from the right edge (lines 0, 2..5), the
  // message centred two thirds down, the score line centred 40 pixels above the bottom; in the
  // back buffer's font and colour. Raises 91 when the back buffer has no font.
  void DrawHud(platform::Surface& DS_Back);

  // The fading message is the round message: the flat game shows it in Label4 and clears it
  // with Timer2 (its score line, here theScore, is Label3).
  // Shows `Msg` for the next 8 seconds; a new message replaces it and starts the 8 s afresh.
  void FadeMessage(const std::string& Msg);
  // Removes the message and stops the timer (its tick).
  void FadeClear();
  const std::string& FadeText() const { return FadeText_; }

 private:
  const OverlayScreen& screen_;
  platform::Timer& nFadeMsg_;
  std::function<std::string()> theScore_;
  std::string FadeText_;
  TextCache text_;
};

}  // namespace overlay
