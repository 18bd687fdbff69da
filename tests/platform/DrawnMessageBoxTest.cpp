// The program's own message box, drawn offscreen: its keys, its mouse and the focused button.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/DrawnMessageBox.h"

using platform::DrawnMessageBox;
using platform::MsgBoxButtons;
using platform::MsgBoxIcon;
using platform::MsgBoxResult;

namespace {

// Drives the message box with made-up SDL events that carry its window id, pushed onto SDL's queue
// and handled when the box is pumped. Each test shows its own box, pumps once to drain what is
// already queued, sends input, and then checks the answer, the focused button or the pixels read
// back. The queue belongs to the whole process, so events left in it by one box are still there
// when the next one pumps.
void Key(const DrawnMessageBox& box, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = box.WindowId();
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Only the left button is sent; type chooses press or release. The position is in the same
// coordinates as ButtonRect, which the mouse test relies on.
void Mouse(const DrawnMessageBox& box, Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = box.WindowId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// Pumps until the queue is empty; the answer, if any.
bool PumpAll(DrawnMessageBox& box) {
  bool answered = false;
  // With a null buffer SDL_PeepEvents only counts the queued events and removes none, so Pump does
  // all the taking. The loop stops at the first answer and leaves later events queued.
  while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 && !answered)
    answered = box.Pump(0);
  // An unanswered box gets one more turn on the empty queue, so it is pumped even when nothing was
  // queued at the start. The short circuit keeps an answered box from being pumped again.
  return answered || box.Pump(0);
}

const char* kQuestion =
    "WARNING: a question long enough to be wrapped over more than one line "
    "of the box, continue?";

}  // namespace

TEST(DrawnMessageBox, KeysMoveTheFocusAndAnswer) {
  struct Case {
    const char* name;
    MsgBoxButtons buttons;
    std::vector<std::pair<SDL_Keycode, uint16_t>> keys;
    MsgBoxResult answer;
  };
  // Yes is button 0 and starts with the focus. With two buttons a step either way lands on No:
  // Shift+Tab goes from 0 round to 1, and a second Tab goes from 1 back to 0.
  const Case cases[] = {
      {"Return presses the default", MsgBoxButtons::YesNo, {{SDLK_RETURN, 0}}, MsgBoxResult::Yes},
      {"keypad Enter", MsgBoxButtons::YesNo, {{SDLK_KP_ENTER, 0}}, MsgBoxResult::Yes},
      {"Escape is No", MsgBoxButtons::YesNo, {{SDLK_ESCAPE, 0}}, MsgBoxResult::No},
      {"Tab then Return",
       MsgBoxButtons::YesNo,
       {{SDLK_TAB, 0}, {SDLK_RETURN, 0}},
       MsgBoxResult::No},
      {"Right then Space",
       MsgBoxButtons::YesNo,
       {{SDLK_RIGHT, 0}, {SDLK_SPACE, 0}},
       MsgBoxResult::No},
      {"Right, Left, Return",
       MsgBoxButtons::YesNo,
       {{SDLK_RIGHT, 0}, {SDLK_LEFT, 0}, {SDLK_RETURN, 0}},
       MsgBoxResult::Yes},
      {"Shift+Tab wraps",
       MsgBoxButtons::YesNo,
       {{SDLK_TAB, KMOD_LSHIFT}, {SDLK_RETURN, 0}},
       MsgBoxResult::No},
      {"Tab twice comes back",
       MsgBoxButtons::YesNo,
       {{SDLK_TAB, 0}, {SDLK_TAB, 0}, {SDLK_RETURN, 0}},
       MsgBoxResult::Yes},
      {"OK box, Escape", MsgBoxButtons::OK, {{SDLK_ESCAPE, 0}}, MsgBoxResult::OK},
      {"OK box, Return", MsgBoxButtons::OK, {{SDLK_TAB, 0}, {SDLK_RETURN, 0}}, MsgBoxResult::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new box for each case puts the focus back on the default button.
    DrawnMessageBox box(kQuestion, "Quillmere", c.buttons, MsgBoxIcon::Critical);
    box.Show();
    PumpAll(box);
    // Keys before the last may only move the focus. Writing i + 1 < size() avoids an unsigned wrap
    // on an empty list, but back() below still needs at least one key in each case.
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) {
      Key(box, c.keys[i].first, c.keys[i].second);
      EXPECT_FALSE(PumpAll(box)) << "answered before the last key";
    }
    Key(box, c.keys.back().first, c.keys.back().second);
    ASSERT_TRUE(PumpAll(box));
    EXPECT_EQ(box.Answer(), c.answer);
  }
}

TEST(DrawnMessageBox, TheMousePressesTheButtonItIsLetGoOver) {
  DrawnMessageBox box(kQuestion, "Quillmere", MsgBoxButtons::YesNo, MsgBoxIcon::Question);
  box.Show();
  PumpAll(box);
  ASSERT_EQ(box.ButtonCount(), 2);
  // Halves are whole numbers: a button at X 10 that is 75 wide gives 10 + 37 = 47.
  auto centre = [&](int i) {
    DrawnMessageBox::Rect r = box.ButtonRect(i);
    return std::pair{r.X + r.W / 2, r.Y + r.H / 2};
  };
  // Down on No, up on Yes: nothing; the focus went to No.
  Mouse(box, SDL_MOUSEBUTTONDOWN, centre(1).first, centre(1).second);
  Mouse(box, SDL_MOUSEBUTTONUP, centre(0).first, centre(0).second);
  EXPECT_FALSE(PumpAll(box));
  EXPECT_EQ(box.FocusedButton(), 1);
  // Down and up on Yes.
  Mouse(box, SDL_MOUSEBUTTONDOWN, centre(0).first, centre(0).second);
  Mouse(box, SDL_MOUSEBUTTONUP, centre(0).first, centre(0).second);
  ASSERT_TRUE(PumpAll(box));
  EXPECT_EQ(box.Answer(), MsgBoxResult::Yes);
}

TEST(DrawnMessageBox, ClosingTheWindowAnswersNo) {
  DrawnMessageBox box(kQuestion, "Quillmere", MsgBoxButtons::YesNo, MsgBoxIcon::Critical);
  box.Show();
  PumpAll(box);
  SDL_Event e{};
  // No button is involved here; closing gives the same answer as Escape does in the Yes/No cases
  // above.
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = box.WindowId();
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  ASSERT_TRUE(PumpAll(box));
  EXPECT_EQ(box.Answer(), MsgBoxResult::No);
}

TEST(DrawnMessageBox, DrawsTheTextAndMarksTheFocusedButton) {
  DrawnMessageBox box(kQuestion, "Quillmere", MsgBoxButtons::YesNo, MsgBoxIcon::Critical);
  box.Show();
  PumpAll(box);
  // Compared as whole 32-bit pixels, top byte included, so a slightly different shade fails the
  // test.
  const uint32_t face = 0xFFECE9D8, focusEdge = 0xFF3C7FF0;
  // The long text wraps: the box stays narrower than the text laid out on one line.
  EXPECT_LT(box.PixelWidth(), 600);
  auto innerEdge = [&](const std::vector<uint32_t>& px, int i) {
    DrawnMessageBox::Rect r = box.ButtonRect(i);
    // Samples one row below the button's top, halfway across, with rows stored one after another.
    // In a box 400 wide, a button at X 50, Y 100 and 80 wide gives 101 * 400 + 90 = 40490.
    return px[static_cast<size_t>(r.Y + 1) * box.PixelWidth() + r.X + r.W / 2];
  };
  std::vector<uint32_t> px = box.ReadPixels();
  EXPECT_EQ(px[0], face);
  int dark = 0;
  // A pixel is dark when both of its low bytes are under 0x60. The face colour, with D8 and E9
  // there, does not count.
  for (uint32_t p : px) dark += (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60;
  EXPECT_GT(dark, 200) << "no text drawn";
  EXPECT_EQ(innerEdge(px, 0), focusEdge);
  EXPECT_NE(innerEdge(px, 1), focusEdge);
  Key(box, SDLK_TAB);
  EXPECT_FALSE(PumpAll(box));
  // The vector still holds the picture from before the Tab, so it must be read again.
  px = box.ReadPixels();
  EXPECT_NE(innerEdge(px, 0), focusEdge);
  EXPECT_EQ(innerEdge(px, 1), focusEdge);
}
