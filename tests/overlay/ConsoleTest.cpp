// The console: line editor, key latches, Shift and Caps Lock, history, messages, Tab, paging,
// drawing.
#include "overlay/gConsole.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "OverlayFixture.h"
#include "overlay/KeyNames.h"
#include "platform/toolkit/RuntimeError.h"
#include "sound/gSound.h"

namespace {

using overlay::gConsole;
using testfix::Keyboard;

// Records the lines the console hands over and offers a fixed set of command words.
class RecordingCommands : public overlay::CommandLine {
 public:
  void Process(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> CommandWords() const override { return words; }
  std::vector<std::string> lines;
  std::vector<std::string> words{"warp", "goto",      "sound", "soundenabled",
                                 "wire", "wireframe", "quit",  "help"};
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { console.SetCommandLine(&commands); }

  // One frame with the key down, one with it up.
  void Press(int code) {
    keys.state[code] = 0x80;
    console.KeyboardState(keys.state);
    keys.state[code] = 0;
    console.KeyboardState(keys.state);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      int code = Keyboard::CodeOf(c);
      ASSERT_NE(code, 0) << "no key types '" << c << "'";
      Press(code);
    }
  }
  void Enter(const std::string& text) {
    Type(text);
    Press(overlay::kKeyEnter);
  }

  overlay::OverlayScreen screen = testfix::Screen(640, 480);
  gConsole console{screen};
  RecordingCommands commands;
  Keyboard keys;
};

TEST_F(ConsoleTest, TypingInsertsAtTheCaretAndTheCaretFollows) {
  Type("abc");
  Press(overlay::kKeyLeftArrow);
  Press(overlay::kKeyLeftArrow);
  Type("x");
  EXPECT_EQ(console.InputLine(), "axbc");
  EXPECT_EQ(console.CursorPos(), 2);
  const platform::Font& font = testfix::HostFont();
  EXPECT_EQ(console.CaretX(), font.TextWidth("ax"));
  EXPECT_EQ(console.CaretWidth(), font.TextWidth("b"));

  // Backspace takes the character left of the caret, Delete the one right of it.
  Press(overlay::kKeyBack);
  EXPECT_EQ(console.InputLine(), "abc");
  EXPECT_EQ(console.CursorPos(), 1);
  Press(overlay::kKeyDel);
  EXPECT_EQ(console.InputLine(), "ac");
  EXPECT_EQ(console.CursorPos(), 1);
  // At the ends the arrows, Backspace and Delete do nothing.
  Press(overlay::kKeyRightArrow);
  Press(overlay::kKeyRightArrow);
  Press(overlay::kKeyDel);
  EXPECT_EQ(console.InputLine(), "ac");
  EXPECT_EQ(console.CursorPos(), 2);
  EXPECT_EQ(console.CaretX(), font.TextWidth("ac"));
  EXPECT_EQ(console.CaretWidth(), gConsole::kEndCaretWidth);
  Press(overlay::kKeyLeftArrow);
  Press(overlay::kKeyLeftArrow);
  Press(overlay::kKeyLeftArrow);
  Press(overlay::kKeyBack);
  EXPECT_EQ(console.InputLine(), "ac");
  EXPECT_EQ(console.CursorPos(), 0);
  EXPECT_EQ(console.CaretX(), 0);
}

TEST_F(ConsoleTest, TheLineTakesFortyOneCharactersAndDropsTheRest) {
  Type(std::string(40, 'a'));
  Type("b");  // the line holds 40: taken
  EXPECT_EQ(console.InputLine().size(), 41u);
  Type("cd");  // the line holds 41: dropped
  EXPECT_EQ(console.InputLine(), std::string(40, 'a') + "b");
  // Inserting in the middle of a full line is dropped too.
  Press(overlay::kKeyLeftArrow);
  Type("z");
  EXPECT_EQ(console.InputLine(), std::string(40, 'a') + "b");
}

TEST_F(ConsoleTest, AHeldKeyTypesOnce) {
  const int a = Keyboard::CodeOf('a');
  keys.state[a] = 0x80;
  for (int frame = 0; frame < 5; ++frame) console.KeyboardState(keys.state);
  EXPECT_EQ(console.InputLine(), "a");
  keys.state[a] = 0;
  console.KeyboardState(keys.state);
  keys.state[a] = 0x80;
  console.KeyboardState(keys.state);
  EXPECT_EQ(console.InputLine(), "aa");
}

TEST_F(ConsoleTest, ShiftAndCapsLockShiftTheSameWay) {
  // Caps Lock shifts digits and punctuation too, as Shift does.
  Press(overlay::kKeyCaps);
  EXPECT_TRUE(console.CapsLock());
  Type("1/a");
  Press(overlay::kKeyCaps);
  EXPECT_FALSE(console.CapsLock());
  Type("1");
  EXPECT_EQ(console.InputLine(), "!?A1");
  for (int shift : {overlay::kKeyLShift, overlay::kKeyRShift}) {
    keys.state[shift] = 0x80;
    Type("2'\\q");
    keys.state[shift] = 0;
  }
  EXPECT_EQ(console.InputLine(), "!?A1@\"|Q@\"|Q");
  // The keypad's digits shift like the main ones; the grave accent types nothing.
  Press(overlay::kKeyCaps);
  Press(79);  // keypad 1
  Press(41);
  EXPECT_EQ(console.InputLine(), "!?A1@\"|Q@\"|Q!");
}

TEST_F(ConsoleTest, EnterHandsTheLineOverAndKeepsFiveLinesOfHistory) {
  Press(overlay::kKeyEnter);  // an empty line counts too
  ASSERT_EQ(commands.lines, std::vector<std::string>{""});
  EXPECT_EQ(console.History(), std::deque<std::string>{""});
  for (const char* line : {"one", "two", "two", "four", "five", "six"}) Enter(line);
  EXPECT_EQ(console.InputLine(), "");
  EXPECT_EQ(console.CursorPos(), 0);
  EXPECT_EQ(commands.lines.back(), "six");
  // The line is not echoed into the messages.
  EXPECT_TRUE(console.Messages().empty());
  EXPECT_EQ(console.History(), (std::deque<std::string>{"two", "two", "four", "five", "six"}));

  std::vector<std::string> recalled;
  for (int i = 0; i < 6; ++i) {
    Press(overlay::kKeyUpArrow);
    recalled.push_back(console.InputLine());
  }
  // Newest first; the sixth Up stays on the oldest.
  EXPECT_EQ(recalled, (std::vector<std::string>{"six", "five", "four", "two", "two", "two"}));
  EXPECT_EQ(console.CursorPos(), 3);
  std::vector<std::string> down;
  for (int i = 0; i < 6; ++i) {
    Press(overlay::kKeyDownArrow);
    down.push_back(console.InputLine());
  }
  // Past the newest comes an empty line, then nothing changes.
  EXPECT_EQ(down, (std::vector<std::string>{"two", "four", "five", "six", "", ""}));
  EXPECT_EQ(console.HistoryIndex(), 6);
}

TEST_F(ConsoleTest, TheTwentySecondMessagePushesTheFirstOut) {
  for (int i = 1; i <= 22; ++i) console.AddMessage("line " + std::to_string(i));
  ASSERT_EQ(console.Messages().size(), 21u);
  EXPECT_EQ(console.Messages().front(), "line 2");
  EXPECT_EQ(console.Messages().back(), "line 22");
}

TEST_F(ConsoleTest, TabCompletesOneCommandWordAndListsSeveral) {
  struct Case {
    std::string typed, line, message;
  };
  for (const Case& c :
       {Case{"he", "help ", ""}, Case{"/QU", "quit ", ""}, Case{"g", "goto ", ""},
        Case{"so", "so", "sound  soundenabled"}, Case{"wire", "wire", "wire  wireframe"},
        Case{"x", "x", ""}, Case{"help me", "help me", ""}}) {
    gConsole fresh{screen};
    fresh.SetCommandLine(&commands);
    std::array<uint8_t, 256> state{};
    auto press = [&](int code) {
      state[code] = 0x80;
      fresh.KeyboardState(state);
      state[code] = 0;
      fresh.KeyboardState(state);
    };
    for (char ch : c.typed) {
      if (ch >= 'A' && ch <= 'Z') {
        state[overlay::kKeyLShift] = 0x80;
        press(Keyboard::CodeOf(static_cast<char>(ch - 'A' + 'a')));
        state[overlay::kKeyLShift] = 0;
      } else {
        press(Keyboard::CodeOf(ch));
      }
    }
    press(overlay::kKeyTab);
    EXPECT_EQ(fresh.InputLine(), c.line) << c.typed;
    EXPECT_EQ(fresh.CursorPos(), static_cast<int>(c.line.size())) << c.typed;
    if (c.message.empty()) {
      EXPECT_TRUE(fresh.Messages().empty()) << c.typed;
    } else {
      EXPECT_EQ(fresh.Messages(), std::deque<std::string>{c.message}) << c.typed;
    }
  }
}

TEST_F(ConsoleTest, PageUpAndDownScrollTheMessagesWithinTheList) {
  // In the host font all 21 fit on the panel; with 30-pixel lines nine do.
  EXPECT_GE(console.PageLines(), 21);
  screen.LineGap = 30 - screen.LineHeight;
  const int page = console.PageLines();
  ASSERT_EQ(page, 9);
  for (int i = 1; i <= 21; ++i) console.AddMessage("m" + std::to_string(i));
  Press(overlay::kKeyPageDown);
  EXPECT_EQ(console.ScrollOffset(), 0);
  Press(overlay::kKeyPageUp);
  EXPECT_EQ(console.ScrollOffset(), std::min(page - 1, 21 - page));
  for (int i = 0; i < 10; ++i) Press(overlay::kKeyPageUp);
  EXPECT_EQ(console.ScrollOffset(), 21 - page);  // the oldest line at the top, no further
  Press(overlay::kKeyPageDown);
  EXPECT_EQ(console.ScrollOffset(), std::max(0, 21 - page - (page - 1)));
  // A new message brings the newest back into view.
  Press(overlay::kKeyPageUp);
  console.AddMessage("new");
  EXPECT_EQ(console.ScrollOffset(), 0);
}

TEST_F(ConsoleTest, EveryKeyAtOnceNeverBreaksTheLine) {
  std::array<uint8_t, 256> all;
  all.fill(0xFF);
  for (int frame = 0; frame < 4; ++frame) {
    console.KeyboardState(all);
    console.KeyboardState(std::array<uint8_t, 256>{});
  }
  EXPECT_LE(console.InputLine().size(), gConsole::kMaxLineLength);
  EXPECT_GE(console.CursorPos(), 0);
  EXPECT_LE(console.CursorPos(), static_cast<int>(console.InputLine().size()));
  EXPECT_FALSE(commands.lines.empty());  // Enter was among them
}

class ConsoleDrawTest : public ConsoleTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    sound = std::make_unique<sound::gSound>(soundEnabled);
  }
  testfix::DataFolder data;
  bool soundEnabled = true;
  std::unique_ptr<sound::gSound> sound;
};

TEST_F(ConsoleDrawTest, PanelLineCaretAndMessagesStandWhereTheyBelong) {
  console.LoadObject(data.DataPath(), *sound);
  ASSERT_NE(console.Surface(), nullptr);
  EXPECT_EQ(console.Surface()->Width(), 640);
  EXPECT_EQ(console.Surface()->Height(), gConsole::kPanelHeight);

  auto back = testfix::BackBuffer(640, 480);
  console.DrawConsole(*back);
  EXPECT_TRUE(testfix::SamePixels(*back, *testfix::BackBuffer(640, 480)))
      << "hidden: nothing drawn";

  for (int i = 1; i <= 21; ++i) console.AddMessage("message number " + std::to_string(i));
  Type("warp 1");
  Press(overlay::kKeyLeftArrow);
  console.ToggleConsole();
  ASSERT_TRUE(console.Visible());
  console.DrawConsole(*back);

  // The same picture built by hand: the panel scaled from 8 x 8 (its keyed quarter left
  // transparent), the line at 300 - h, the caret under the "1", the newest message one line above.
  auto want = testfix::BackBuffer(640, 480);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 640; ++x)
      if (x >= 320 || y >= 150) want->SetPixel(x, y, 0xFF000000u | testfix::DataFolder::kPanel);
  const int h = screen.LineHeight;
  want->DrawText(5, 300 - h, "warp 1");
  const int caretX = testfix::HostFont().TextWidth("warp ");
  want->DrawBox(caretX + 5, 296, caretX + 5 + testfix::HostFont().TextWidth("1"), 298);
  for (int k = 21; k >= 1; --k)
    want->DrawText(5, 300 - 2 * h - h * (21 - k), "message number " + std::to_string(k));
  EXPECT_TRUE(testfix::SamePixels(*back, *want));
  // Below the panel nothing is drawn.
  EXPECT_EQ(back->GetPixel(10, 300), 0u);
}

TEST_F(ConsoleDrawTest, ScrolledUpTheOlderMessagesTakeTheNewestPlace) {
  screen.LineGap = 30 - screen.LineHeight;  // nine lines fit
  console.LoadObject(data.DataPath(), *sound);
  for (int i = 1; i <= 21; ++i) console.AddMessage("m" + std::to_string(i));
  console.ToggleConsole();
  Press(overlay::kKeyPageUp);
  ASSERT_EQ(console.ScrollOffset(), 8);
  auto back = testfix::BackBuffer(640, 480);
  console.DrawConsole(*back);

  auto want = testfix::BackBuffer(640, 480);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 640; ++x)
      if (x >= 320 || y >= 150) want->SetPixel(x, y, 0xFF000000u | testfix::DataFolder::kPanel);
  want->DrawBox(5, 296, 5 + gConsole::kEndCaretWidth, 298);
  // m13 stands where m21 stood; the eight newer ones are out of sight below it.
  for (int k = 13; k >= 1; --k)
    want->DrawText(5, 300 - 60 - 30 * (13 - k), "m" + std::to_string(k));
  EXPECT_TRUE(testfix::SamePixels(*back, *want));
}

TEST_F(ConsoleDrawTest, AMissingPanelImageIsReportedWithItsFileName) {
  std::filesystem::remove(data.root / "Textures" / "Screen" / "console.bmp");
  try {
    console.LoadObject(data.DataPath(), *sound);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
    EXPECT_NE(e.description.find("console.bmp"), std::string::npos) << e.description;
  }
}

TEST_F(ConsoleDrawTest, DrawingBeforeLoadingOrOnASmallBackBufferRaises) {
  console.ToggleConsole();
  auto back = testfix::BackBuffer(640, 480);
  EXPECT_THROW(console.DrawConsole(*back), platform::RuntimeError);
  console.LoadObject(data.DataPath(), *sound);
  auto small = testfix::BackBuffer(640, 200);
  EXPECT_THROW(console.DrawConsole(*small), platform::RuntimeError);
}

}  // namespace
