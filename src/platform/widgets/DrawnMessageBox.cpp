// The program's own message box: laid out with the label font, drawn by the software renderer.
#include "platform/widgets/DrawnMessageBox.h"

#include <SDL.h>

#include <algorithm>

#include "platform/pictures/Font.h"
#include "platform/system/EventSink.h"
#include "platform/system/Signals.h"
#include "platform/system/WindowManager.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/widgets/WindowRenderer.h"

namespace platform {

namespace {

// The look of the desktop the game was made for: its dialog font and grey, 75 x 23 buttons.
constexpr const char* kFontFamily = "Tahoma";
constexpr double kFontPoints = 8.25;
constexpr double kIconPoints = 16;
constexpr int kDpi = 96;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextWidth = 420;  // longer lines wrap
constexpr int kButtonW = 75, kButtonH = 23, kButtonGap = 6;
constexpr uint32_t kBackground = 0xFFECE9D8, kText = 0xFF000000, kButtonFace = 0xFFF4F3EE,
                   kButtonPressed = 0xFFD8D4C8, kButtonEdge = 0xFF003C74, kFocusEdge = 0xFF3C7FF0;

// UTF-8 sequences become Windows-1252 where it has the character ('?' where not); bytes that are
// no UTF-8 stay as they are.
std::string ToCp1252(const std::string& text) {
  // Entry k is the code point that byte 0x80 + k stands for, and 0 marks a byte without one. The
  // loop below searches it backwards, from code point to byte: 0x20AC is entry 0 and so gives
  // 0x80.
  static const uint16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow. ASCII and bytes that cannot start a
    // sequence count as 0 and are copied unchanged further down.
    const int more = b >= 0xF0 && b < 0xF5   ? 3
                     : b >= 0xE0 && b < 0xF0 ? 2
                     : b >= 0xC2 && b < 0xE0 ? 1
                                             : 0;
    // The last continuation byte must still lie inside the text, so a sequence cut off at the end
    // is treated as plain bytes.
    bool valid = more > 0 && i + more < text.size();
    // The mask keeps the lead byte's payload: 5 bits for one following byte, 4 for two, 3 for
    // three. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    uint32_t cp = b & (0x3F >> more);
    for (int k = 1; valid && k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
      // One byte is passed on, not the whole failed sequence, so the next byte gets its own chance
      // to start a valid one.
      out += text[i++];
      continue;
    }
    i += more + 1;
    char mapped = '?';
    // From 0xA0 to 0xFF the code point and the byte are the same number; the rest has to be found
    // in kHigh or stays '?'.
    if (cp >= 0xA0 && cp <= 0xFF) mapped = static_cast<char>(cp);
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] && kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

// Lines at CR LF or LF, each wrapped at blanks to `width` pixels (a word longer than that stands
// alone).
std::vector<std::string> LayOutBoxText(const std::string& text, int width, const Font& font) {
  std::vector<std::string> lines;
  std::string paragraph;
  // Breaks the collected paragraph into lines and empties it for the next one. The blank after a
  // word stays with the word, so it counts in the measured width.
  auto wrap = [&] {
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t j = paragraph.find(' ', i);
      std::string word =
          paragraph.substr(i, j == std::string::npos ? std::string::npos : j - i + 1);
      i = j == std::string::npos ? paragraph.size() : j + 1;
      // The test for an empty line lets a word wider than the box through; without it an empty
      // line would be pushed before that word.
      if (!line.empty() && font.TextWidth(line + word) > width) {
        lines.push_back(line);
        line.clear();
      }
      line += word;
    }
    // Pushed even when empty, so that a blank line in the text keeps its height in the box.
    lines.push_back(line);
    paragraph.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped and the LF does the breaking, otherwise the pair would
    // give two lines. A lone CR breaks a line by itself.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      wrap();
    else
      paragraph += text[i];
  }
  // The last paragraph has no line end to trigger its wrapping. Empty text therefore still gives
  // one empty line.
  wrap();
  return lines;
}

// The alpha byte of argb is ignored; the box is painted opaque.
void SetBoxColour(SDL_Renderer* r, uint32_t argb) {
  SDL_SetRenderDrawColor(r, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 0xFF);
}

// Question has no colour of its own and takes the default one, although IconGlyph gives it its own
// sign.
uint32_t IconColour(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Critical:
      return 0xFFD42020;
    case MsgBoxIcon::Exclamation:
      return 0xFFE8A800;
    default:
      return 0xFF2060D0;
  }
}

const char* IconGlyph(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Critical:
      return "X";
    case MsgBoxIcon::Exclamation:
      return "!";
    case MsgBoxIcon::Question:
      return "?";
    default:
      return "i";
  }
}

}  // namespace

// The fonts are made from the library, so `fonts` is declared before them: members are destroyed
// in reverse order and the library goes last.
struct DrawnMessageBox::SdlParts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<FontLibrary> fonts;
  std::unique_ptr<Font> font, iconFont;
  bool video = false;
};

// The text is converted and laid out before the window is made, because the window's size follows
// from the lines and the button row. The answer starts as the close button's, so it has a defined
// value before anyone has pressed anything.
DrawnMessageBox::DrawnMessageBox(const std::string& text, const std::string& caption,
                                 MsgBoxButtons buttons, MsgBoxIcon icon)
    : sdl_(std::make_unique<SdlParts>()),
      icon_(icon),
      closing_(buttons == MsgBoxButtons::YesNo ? MsgBoxResult::No : MsgBoxResult::OK),
      answer_(closing_) {
  sdl_->fonts = std::make_unique<FontLibrary>();
  sdl_->font = std::make_unique<Font>(*sdl_->fonts, kFontFamily, kFontPoints, kDpi);
  if (icon != MsgBoxIcon::None)
    sdl_->iconFont = std::make_unique<Font>(*sdl_->fonts, kFontFamily, kIconPoints, kDpi);
  const Font& font = *sdl_->font;
  lines_ = LayOutBoxText(ToCp1252(text), kTextWidth, font);

  if (buttons == MsgBoxButtons::YesNo)
    buttons_ = {{"Yes", MsgBoxResult::Yes, {}}, {"No", MsgBoxResult::No, {}}};
  else
    buttons_ = {{"OK", MsgBoxResult::OK, {}}};
  const int textLeft = kMargin + (icon != MsgBoxIcon::None ? kIconSize + kMargin : 0);
  int textW = 0;
  for (const std::string& line : lines_) textW = std::max(textW, font.TextWidth(line));
  const int textH = static_cast<int>(lines_.size()) * font.LineHeight();
  // One gap fewer than buttons: two buttons take 2 * 81 - 6 = 156 pixels, one takes 75.
  const int row = static_cast<int>(buttons_.size()) * (kButtonW + kButtonGap) - kButtonGap;
  // Whichever is wider decides, the text with its icon or the button row. With an icon the text
  // starts at 12 + 32 + 12 = 56.
  width_ = std::max(textLeft + textW + kMargin, row + 2 * kMargin);
  // A text lower than the icon is given the icon's height: the buttons then start at 12 + 32 + 12
  // = 56 and the box is 56 + 23 + 12 = 91 pixels high.
  const int top = kMargin + std::max(textH, icon != MsgBoxIcon::None ? kIconSize : 0) + kMargin;
  height_ = top + kButtonH + kMargin;
  int x = (width_ - row) / 2;
  for (Button& b : buttons_) {
    b.Place = {x, top, kButtonW, kButtonH};
    x += kButtonW + kButtonGap;
  }

  InitVideo(SDL_INIT_VIDEO | SDL_INIT_EVENTS, "MsgBox");
  sdl_->video = true;
  sdl_->window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width_, height_, SDL_WINDOW_HIDDEN);
  std::string err;
  sdl_->renderer = CreateWindowRenderer(sdl_->window, err);
  if (!sdl_->renderer) Raise(kErrInvalidCall, "MsgBox", "Cannot create the box: " + err);
}

// The order matters: the fonts go while the library still exists, the renderer before the window
// it draws to, and the video subsystem after both.
DrawnMessageBox::~DrawnMessageBox() {
  sdl_->font.reset();
  sdl_->iconFont.reset();
  if (sdl_->renderer) SDL_DestroyRenderer(sdl_->renderer);
  if (sdl_->window) SDL_DestroyWindow(sdl_->window);
  if (sdl_->video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t DrawnMessageBox::WindowId() const { return SDL_GetWindowID(sdl_->window); }

// Draws at once instead of waiting for the first exposure; later repaints come from Pump.
void DrawnMessageBox::Show() {
  SDL_ShowWindow(sdl_->window);
  SDL_RaiseWindow(sdl_->window);
  Draw();
}

// Repaints the whole box from lines_, focused_ and pressed_. A change to any of these becomes
// visible at the next call, which Pump makes after the events that can alter them.
void DrawnMessageBox::Draw() {
  SDL_Renderer* r = sdl_->renderer;
  SetBoxColour(r, kBackground);
  SDL_RenderClear(r);
  // Renders a string into a texture that lives for this one copy. When the surface or the texture
  // cannot be made, that piece of text is left out and the rest of the box is still drawn.
  auto text = [r](const Font& font, const std::string& s, uint32_t argb, int x, int y) {
    if (SDL_Surface* surface = font.RenderSurface(s, argb)) {
      if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface)) {
        SDL_Rect to{x, y, surface->w, surface->h};
        SDL_RenderCopy(r, t, nullptr, &to);
        SDL_DestroyTexture(t);
      }
      SDL_FreeSurface(surface);
    }
  };
  const Font& font = *sdl_->font;
  int textLeft = kMargin;
  if (icon_ != MsgBoxIcon::None) {
    // A disc of the icon's colour with its sign in white.
    SetBoxColour(r, IconColour(icon_));
    // The same c serves for x and y, since the icon sits one margin from the left and from the
    // top: 12 + 16 = 28.
    const int c = kMargin + kIconSize / 2, rad = kIconSize / 2;
    for (int dy = -rad; dy <= rad; ++dy) {
      // Grows dx to the half width of the disc in this row. With radius 16 and dy = 10, 12 * 12 +
      // 100 = 244 fits in 256 and 13 * 13 + 100 = 269 does not, so the row runs from c - 12 to c +
      // 12.
      int dx = 0;
      while ((dx + 1) * (dx + 1) + dy * dy <= rad * rad) ++dx;
      SDL_RenderDrawLine(r, c - dx, c + dy, c + dx, c + dy);
    }
    const Font& big = *sdl_->iconFont;
    const char* glyph = IconGlyph(icon_);
    text(big, glyph, 0xFFFFFFFF, c - big.TextWidth(glyph) / 2, c - big.LineHeight() / 2);
    textLeft += kIconSize + kMargin;
  }
  int y = kMargin;
  for (const std::string& line : lines_) {
    text(font, line, kText, textLeft, y);
    y += font.LineHeight();
  }
  for (int i = 0; i < ButtonCount(); ++i) {
    const Button& b = buttons_[i];
    SDL_Rect box{b.Place.X, b.Place.Y, b.Place.W, b.Place.H};
    // pressed_ is -1 while no button is held down, which matches no index.
    SetBoxColour(r, i == pressed_ ? kButtonPressed : kButtonFace);
    SDL_RenderFillRect(r, &box);
    SetBoxColour(r, kButtonEdge);
    SDL_RenderDrawRect(r, &box);
    if (i == focused_) {
      // The focused button is the one Return presses: a second, bright edge inside.
      SDL_Rect inner{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
      SetBoxColour(r, kFocusEdge);
      SDL_RenderDrawRect(r, &inner);
    }
    text(font, b.Caption, kText, box.x + (box.w - font.TextWidth(b.Caption)) / 2,
         box.y + (box.h - font.LineHeight()) / 2);
  }
  SDL_RenderPresent(r);
}

// The index must name an existing button; HandleKey passes focused_, which stays in range, and
// Pump checks for -1 first. The box is not closed here: Pump sees answered_ and reports it.
void DrawnMessageBox::Press(int index) {
  answer_ = buttons_[index].Result;
  answered_ = true;
}

void DrawnMessageBox::HandleKey(int sym, uint16_t mod) {
  const int n = ButtonCount();
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      Press(focused_);
      break;
    case SDLK_ESCAPE:
      answer_ = closing_;
      answered_ = true;
      break;
    case SDLK_TAB:
      // Going n - 1 steps forward is one step back without a negative remainder: with two buttons,
      // Shift+Tab on 0 gives (0 + 1) % 2 = 1. With a single button the focus stays on 0.
      focused_ = (focused_ + ((mod & KMOD_SHIFT) ? n - 1 : 1)) % n;
      break;
    case SDLK_LEFT:
    case SDLK_UP:
      focused_ = (focused_ + n - 1) % n;
      break;
    case SDLK_RIGHT:
    case SDLK_DOWN:
      focused_ = (focused_ + 1) % n;
      break;
    default:
      break;
  }
}

// The right and bottom edges are outside: a button at x = 10 that is 75 wide covers 10 to 84. A
// point in a gap or on the text gives -1, the value pressed_ has when idle.
int DrawnMessageBox::ButtonAt(int x, int y) const {
  for (int i = 0; i < ButtonCount(); ++i) {
    const Rect& p = buttons_[i].Place;
    if (x >= p.X && x < p.X + p.W && y >= p.Y && y < p.Y + p.H) return i;
  }
  return -1;
}

// Turns events into state changes and draws at most once at the end, however many events were
// waiting. The caller repeats it until it returns true and then reads the answer.
bool DrawnMessageBox::Pump(int waitMs) {
  const uint32_t id = WindowId();
  SDL_Event e;
  bool redraw = false;
  // The wait applies to the first event; those already queued behind it are taken without waiting.
  for (int got = SDL_WaitEventTimeout(&e, waitMs); got && !answered_; got = SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        answer_ = closing_;
        answered_ = true;
        break;
      case SDL_KEYDOWN:
        if (e.key.windowID != id) break;
        HandleKey(e.key.keysym.sym, e.key.keysym.mod);
        redraw = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) break;
        // A press beside the buttons stores -1, so letting go over a button afterwards does not
        // press it.
        pressed_ = ButtonAt(e.button.x, e.button.y);
        if (pressed_ >= 0) focused_ = pressed_;
        redraw = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) break;
        if (pressed_ >= 0 && ButtonAt(e.button.x, e.button.y) == pressed_) Press(pressed_);
        // Reset wherever the mouse was let go, so that a button left with the mouse held is drawn
        // raised again.
        pressed_ = -1;
        redraw = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          answer_ = closing_;
          answered_ = true;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SHOWN) {
          // Without a window manager nobody gives the new window the keyboard: it takes it (once
          // it is mapped, which it is by its first exposure).
          if (!focusTaken_ && !WindowManaged(sdl_->window)) SDL_SetWindowInputFocus(sdl_->window);
          // Set whether or not the focus had to be taken, so the window manager is asked about
          // once and later exposures do not pull the keyboard back.
          focusTaken_ = true;
          redraw = true;
        }
        break;
      default:
        break;
    }
  }
  // Looked at after the events, so an answer the user has just given wins over the quit signal.
  if (QuitRequested() && !answered_) {
    answer_ = closing_;
    answered_ = true;
  }
  if (redraw && !answered_) Draw();
  return answered_;
}

std::vector<uint32_t> DrawnMessageBox::ReadPixels() const {
  std::vector<uint32_t> px(static_cast<size_t>(width_) * height_);
  SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), width_ * 4);
  return px;
}

std::optional<MsgBoxResult> DrawnMessageBox::Ask(const std::string& text,
                                                 const std::string& caption, MsgBoxButtons buttons,
                                                 MsgBoxIcon icon) {
  // A RuntimeError from making or showing the box turns into nullopt, which tells the caller to do
  // without it; exceptions of other types pass through.
  try {
    DrawnMessageBox box(text, caption, buttons, icon);
    box.Show();
    // The wait is cut short by events; a quit signal is seen within it.
    while (!box.Pump(100)) {
    }
    return box.Answer();
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

}  // namespace platform
