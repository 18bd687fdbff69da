// The heads-up display's text and its fading message.
#include "overlay/gHud.h"

#include "platform/pictures/Font.h"
#include "platform/pictures/Surface.h"
#include "platform/system/Timer.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"

namespace overlay {

// Holds one timed message and paints it, with fixed help lines and the score, onto the back
// buffer. FadeMessage stores the text and starts the timer, whose tick runs FadeClear; DrawHud
// only reads the text, so an empty string means no message. The tick captures this object, so the
// destructor must detach it from the longer-lived timer.
gHud::gHud(const OverlayScreen& screen, platform::Timer& nFadeMsg,
           std::function<std::string()> theScore)
    : screen_(screen), nFadeMsg_(nFadeMsg), theScore_(std::move(theScore)) {
  nFadeMsg_.SetInterval(kFadeMs);
  nFadeMsg_.SetEnabled(false);
  nFadeMsg_.SetOnTick([this] { FadeClear(); });
}

gHud::~gHud() {
  nFadeMsg_.SetEnabled(false);
  nFadeMsg_.SetOnTick({});
}

void gHud::FadeMessage(const std::string& Msg) {
  // Off and on again restarts the countdown: each message gets its full time.
  nFadeMsg_.SetEnabled(false);
  FadeText_ = Msg;
  nFadeMsg_.SetEnabled(true);
}

void gHud::FadeClear() {
  nFadeMsg_.SetEnabled(false);
  FadeText_.clear();
}

void gHud::DrawHud(platform::Surface& DS_Back) {
  if (!screen_.Font)
    platform::Raise(platform::kErrObjectNotSet, "No font to measure the display's text with");
  const platform::Font& font = *screen_.Font;
  const double W = screen_.Width, H = screen_.Height, L = screen_.LineHeight, G = screen_.LineGap;
  // Centring can give half pixels; ties go to the even one, so 100.5 becomes 100 and 101.5 becomes
  // 102.
  auto at = [](double v) { return static_cast<int>(platform::RoundHalfEven(v)); };
  auto rightAligned = [&](double y, const char* t) {
    text_.Draw(DS_Back, at(W - 10 - font.TextWidth(t)), at(y), t);
  };

  rightAligned(5, kKeyHelp);
  // Row 1 stays blank: with L + G = 18 the options start at y = 41, 59, 77 and 95.
  for (int i = 0; i < 4; ++i) rightAligned((i + 2) * (L + G) + 5, kWarpOptions[i]);
  if (!FadeText_.empty()) {
    text_.Draw(DS_Back, at(W / 2 - font.TextWidth(FadeText_) / 2.0), at(H / 2 + H / 6 - L / 2),
               FadeText_);
  }
  // Calling an empty std::function would throw, so without a score source only the label is drawn.
  const std::string score = "Scores: " + (theScore_ ? theScore_() : std::string());
  text_.Draw(DS_Back, at(W / 2 - font.TextWidth(score) / 2.0), at(H - 40), score);
}

}  // namespace overlay
