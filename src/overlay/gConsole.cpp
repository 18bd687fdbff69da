// The console: line editing from the keyboard state, history, messages and drawing.
#include "overlay/gConsole.h"

#include <algorithm>

#include "overlay/KeyNames.h"
#include "overlay/ScreenImage.h"
#include "platform/pictures/Font.h"
#include "platform/pictures/Surface.h"
#include "platform/toolkit/RuntimeError.h"
#include "sound/gSound.h"

namespace overlay {

namespace {
// Edits a command line from keyboard snapshots and draws it under a scrolling list of messages.
// KeyboardState turns each newly pressed key into one PressKey call, which changes the input line,
// cursor, history position or scroll offset, and then has the caret measured again. Enter passes
// the line to the attached command object, whose replies come back through AddMessage. DrawConsole
// only reads this state, and LoadObject must have supplied the panel picture before a shown
// console is drawn.
std::string CommandWordOf(const std::string& typed) {
  std::string word;
  for (char c : typed) {
    if (c == '/') continue;
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return word;
}
}  // namespace

gConsole::gConsole(const OverlayScreen& screen) : screen_(screen), KeyNames(BuildKeyNames()) {}

gConsole::~gConsole() = default;

std::vector<std::string> gConsole::PictureFiles(const std::string& dataPath) {
  return {dataPath + "\\Textures\\Screen\\console.bmp"};
}

void gConsole::LoadObject(const std::string& dataPath, sound::gSound& sound,
                          platform::PicturesAhead* ahead) {
  // The panel is scaled to the screen width of this moment, while DrawConsole copies a rectangle
  // of the current width, so a new width calls for another load.
  surface_ = LoadScreenImage(PictureFiles(dataPath).front(), screen_.Width, kPanelHeight, ahead);
  sound_ = &sound;
  HaltSound = sound.CreateWave(dataPath + "\\sounds\\halt.wav");
}

void gConsole::AddMessage(const std::string& Message) {
  if (Messages_.size() >= kMaxMessages) Messages_.pop_front();
  Messages_.push_back(Message);
  // A new line brings the view back down to the newest.
  scroll_ = 0;
}

// The latch makes a held key count once, until a snapshot shows it released. It is set before
// PressKey, so a command that raises is not run again on the next frame by the same held Enter.
// Keys that go down in one snapshot are handled in scan code order.
void gConsole::KeyboardState(const std::array<uint8_t, 256>& kState) {
  for (int i = 0; i < 256; ++i) {
    if (kState[i] == 0) {
      KeyLatch[i] = false;
      continue;
    }
    if (KeyLatch[i]) continue;
    KeyLatch[i] = true;
    PressKey(i, kState);
    MeasureCaret();
  }
}

void gConsole::PressKey(int code, const std::array<uint8_t, 256>& kState) {
  const int length = static_cast<int>(InputLine_.size());
  switch (code) {
    case kKeyCaps:
      CapsLock_ = !CapsLock_;
      return;
    case kKeyLShift:
    case kKeyRShift:
      return;
    case kKeyBack:
      if (CursorPos_ > 0) {
        InputLine_.erase(static_cast<size_t>(CursorPos_) - 1, 1);
        --CursorPos_;
      }
      return;
    case kKeyEnter:
      EnterLine();
      return;
    case kKeyUpArrow:
      // HistoryIndex_ counts from 1, and one past the newest entry stands for a fresh empty line.
      // With three entries it is 4 after Enter: Up moves to 3 and shows History_[2], and repeated
      // presses stop at 1. The entry is copied, so editing it leaves the history as it was.
      if (!History_.empty() && HistoryIndex_ >= 2) {
        --HistoryIndex_;
        InputLine_ = History_[static_cast<size_t>(HistoryIndex_) - 1];
        CursorPos_ = static_cast<int>(InputLine_.size());
      }
      return;
    case kKeyDownArrow: {
      const int count = static_cast<int>(History_.size());
      if (HistoryIndex_ == count) {
        ++HistoryIndex_;
        InputLine_.clear();
        CursorPos_ = 0;
      } else if (HistoryIndex_ < count) {
        ++HistoryIndex_;
        InputLine_ = History_[static_cast<size_t>(HistoryIndex_) - 1];
        CursorPos_ = static_cast<int>(InputLine_.size());
      }
      return;
    }
    case kKeyLeftArrow:
      if (CursorPos_ > 0) --CursorPos_;
      return;
    case kKeyRightArrow:
      if (CursorPos_ < length) ++CursorPos_;
      return;
    case kKeyDel:
      if (CursorPos_ < length) InputLine_.erase(static_cast<size_t>(CursorPos_), 1);
      return;
    case kKeyTab:
      Complete();
      return;
    case kKeyPageUp:
      Scroll(1);
      return;
    case kKeyPageDown:
      Scroll(-1);
      return;
    default:
      break;
  }
  char c = KeyNames[static_cast<size_t>(code)];
  if (c == '\0') return;
  // Shift and Caps Lock have the same effect and do not cancel each other: Caps Lock alone turns
  // "1" into "!", and both together still give "A".
  if (kState[kKeyLShift] != 0 || kState[kKeyRShift] != 0 || CapsLock_) c = ShiftKey(c);
  // Taken while the line holds 40 or fewer, so a line reaches 41 characters.
  if (InputLine_.size() >= kMaxLineLength) return;
  InputLine_.insert(static_cast<size_t>(CursorPos_), 1, c);
  ++CursorPos_;
}

void gConsole::EnterLine() {
  History_.push_back(InputLine_);
  if (History_.size() > kMaxHistory) History_.pop_front();
  // Set after the trim, since dropping the oldest entry shifts the others down by one.
  HistoryIndex_ = static_cast<int>(History_.size()) + 1;
  // The editor is empty before the command runs, so a command that fails leaves no stale line.
  std::string line;
  line.swap(InputLine_);
  CursorPos_ = 0;
  if (commands_) commands_->Process(line);
}

void gConsole::Complete() {
  if (!commands_ || InputLine_.find(' ') != std::string::npos) return;
  // Normalised as gCommands::Process does it, so "/WA" finds "warp" and the line becomes "warp ".
  // An empty line matches every word, and "wi" lists both "wire" and "wireframe" without changing
  // the line.
  const std::string typed = CommandWordOf(InputLine_);
  std::vector<std::string> matches;
  for (const std::string& word : commands_->CommandWords()) {
    if (word.compare(0, typed.size(), typed) == 0 &&
        std::find(matches.begin(), matches.end(), word) == matches.end())
      matches.push_back(word);
  }
  if (matches.size() == 1) {
    std::string completed = matches.front() + " ";
    if (completed.size() > kMaxLineLength) return;
    InputLine_ = completed;
    CursorPos_ = static_cast<int>(InputLine_.size());
  } else if (matches.size() > 1) {
    std::string list;
    for (const std::string& word : matches) list += (list.empty() ? "" : "  ") + word;
    AddMessage(list);
  }
}

int gConsole::PageLines() const {
  const int h = screen_.LineHeight + screen_.LineGap;
  if (h <= 0) return static_cast<int>(kMaxMessages);
  const int room = kPanelHeight - 2 * h;  // top of the newest message
  return room < 0 ? 0 : room / h + 1;
}

void gConsole::Scroll(int pages) {
  const int page = PageLines();
  // One line of the old page stays in view. With 20 messages and a page of 6, Page Up goes to 5,
  // 10 and then 14, where the oldest page is full.
  const int step = std::max(1, page - 1);
  const int most = std::max(0, static_cast<int>(Messages_.size()) - page);
  scroll_ = std::clamp(scroll_ + pages * step, 0, most);
}

void gConsole::MeasureCaret() {
  const platform::Font* font = screen_.Font;
  const size_t at = static_cast<size_t>(CursorPos_);
  CaretX_ = font ? font->TextWidth(InputLine_.substr(0, at)) : 0;
  // Inside the line the caret is as wide as the character it stands under; past the end there is
  // none to measure, so a fixed width is used.
  CaretWidth_ = at < InputLine_.size() ? (font ? font->TextWidth(InputLine_.substr(at, 1)) : 0)
                                       : kEndCaretWidth;
}

void gConsole::ToggleConsole() {
  if (sound_) {
    sound_->StopWave(HaltSound);
    sound_->PlayWave(HaltSound);
  }
  Shown = !Shown;
}

void gConsole::DrawConsole(platform::Surface& DS_Back) {
  if (!Shown) return;
  if (!surface_) platform::Raise(platform::kErrObjectNotSet, "The console panel is not loaded");
  const platform::Surface::Rect ConsoleRect{0, 0, screen_.Width, kPanelHeight};
  const int32_t rc = DS_Back.BltFast(0, 0, *surface_, ConsoleRect,
                                     platform::Surface::kSrcColorKey | platform::Surface::kWait);
  if (rc != platform::Surface::kOk)
    platform::Raise(rc, "The console panel does not fit the back buffer");

  // Laid out upwards from the panel's bottom edge: the input line starts one line height above it,
  // the newest message two, and each older message one more. The caret is shifted by the same 5
  // pixels as the text.
  const int h = screen_.LineHeight + screen_.LineGap;
  const int base = ConsoleRect.Bottom - ConsoleRect.Top;
  if (!InputLine_.empty()) text_.Draw(DS_Back, 5, base - h, InputLine_);
  DS_Back.DrawBox(CaretX_ + 5, base - 4, CaretX_ + 5 + CaretWidth_, base - 2);

  // Scrolled up, the newest `scroll_` lines are left out and the rest move down into their place.
  const int n = static_cast<int>(Messages_.size()) - scroll_;
  for (int k = n; k >= 1; --k) {
    const int y = base - 2 * h - h * (n - k);
    if (y + h <= 0) break;  // this one and every older one lie above the screen
    text_.Draw(DS_Back, 5, y, Messages_[static_cast<size_t>(k) - 1]);
  }
}

}  // namespace overlay
