// The console's commands: parsing, the replies, and what each command changes.
#include "overlay/gCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OverlayFixture.h"
#include "overlay/KeyNames.h"
#include "platform/scene/Device.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/system/Signals.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace {

using overlay::gCommands;

// Feeds command lines to the console's command processor and checks the reply, the changed setting
// and the effect on the world, the device or the round. Run puts a marker into the console's
// message list, processes one line and returns the messages that follow the marker. Effects
// outside the console arrive through two callbacks, which collect the faded messages and count the
// requests to quit. The help text below is compared as a whole, blank first and last lines
// included, and a registered command's line goes in just before the last one.
const std::vector<std::string> kHelp = {
    "",
    "Console Commands:",
    "   [sound/audio] <1/0/on/off/true/false> (get or set whether sound is enabled)",
    "   [wire/wireframe] <1/0/on/off/true/false> (get or set whether rendered in wire)",
    "   [quit/exit] (completely close out the program returning image to the top table)",
    "   [help/cmdlist] (displays this list of all the commands available for options)",
    "",
};

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Load();  // the camera brush gets its frame
    device = scene::Device::Create(64, 64);
  }

  // The messages the line added (after a mark, since the oldest messages make room for new ones).
  std::vector<std::string> Run(const std::string& line) {
    console.AddMessage(kMark);
    commands.Process(line);
    const auto& m = console.Messages();
    auto mark = std::find(m.rbegin(), m.rend(), kMark);
    return {mark.base(), m.end()};
  }
  // Starts with a control character so that no reply can be taken for it.
  static constexpr const char* kMark = "\x01mark";
  world::Vector Camera() const {
    world::Vector v{};
    world.map.CameraBrush()->GetPosition(v, false);
    return v;
  }

  overlay::OverlayScreen screen = testfix::Screen(640, 480);
  overlay::gConsole console{screen};
  testfix::SettingsValues settings;
  testfix::TestWorld world;
  std::shared_ptr<scene::Device> device;
  std::vector<std::string> faded;
  int quits = 0;  // the game's quit, asked through the session
  // Built while device is still null, yet the tests see it act on the device made in SetUp and
  // cope with its reset, so it refers to this member and keeps no copy. The members it is given
  // must be declared above it.
  gCommands commands{console,
                     settings,
                     world.map,
                     device,
                     [this](const std::string& m) { faded.push_back(m); },
                     [this] { ++quits; }};
};

TEST_F(CommandsTest, WarpRepliesWithTheNumbersAndPutsTheCraftOnTheGround) {
  // The height of 55 shows that a warp puts y to 0 and does not merely leave it.
  world.map.CameraBrush()->SetPosition(world::Vector{7, 55, 9}, false);
  EXPECT_EQ(Run("warp 100,-2.5"), std::vector<std::string>{"Warping to (100, -2.5)"});
  const world::Vector at = Camera();
  EXPECT_FLOAT_EQ(at.x, 100);
  EXPECT_FLOAT_EQ(at.y, 0);
  EXPECT_FLOAT_EQ(at.z, -2.5f);
  EXPECT_TRUE(faded.empty()) << "no round was under way";
}

TEST_F(CommandsTest, WarpTakesOrdinaryNumbersStrictlyInsideTheField) {
  // The limits are exclusive: 149999.9 is taken and 150000 is not. 1e39 is too large for a float
  // and is refused, while 1E-50 is too small and becomes 0. Hexadecimal, nan, inf, an unfinished
  // exponent and a blank inside a number are refused.
  struct Case {
    std::string line, reply;
  };
  for (const Case& c : {
           Case{"goto  1e3 , -0 ", "Warping to (1000, 0)"},
           Case{"WARP +3,-4", "Warping to (3, -4)"},
           Case{"/warp .5,5.", "Warping to (0.5, 5)"},
           Case{"warp 149999.9,-149999", "Warping to (149999.9, -149999)"},
           Case{"warp 0.0001,1E-50", "Warping to (0.0001, 0)"},
           Case{"warp 0.1,1234.5678", "Warping to (0.1, 1234.568)"},
           Case{"warp 150000,0", "Invalid Coordinates"},
           Case{"warp 0,-150000", "Invalid Coordinates"},
           Case{"warp 5", "Invalid Coordinates"},
           Case{"warp", "Invalid Coordinates"},
           Case{"warp ,5", "Invalid Coordinates"},
           Case{"warp 1,2,3", "Invalid Coordinates"},
           Case{"warp 1e39,0", "Invalid Coordinates"},
           Case{"warp 1e400,0", "Invalid Coordinates"},
           Case{"warp 0,1e99999999999999999999", "Invalid Coordinates"},
           Case{"warp nan,0", "Invalid Coordinates"},
           Case{"warp inf,0", "Invalid Coordinates"},
           Case{"warp -infinity,0", "Invalid Coordinates"},
           Case{"warp 0x10,0", "Invalid Coordinates"},
           Case{"warp 1.5.5,0", "Invalid Coordinates"},
           Case{"warp 1e,0", "Invalid Coordinates"},
           Case{"warp 1 2,0", "Invalid Coordinates"},
           Case{"warp -,0", "Invalid Coordinates"},
           Case{"warp \xB9,\xE9", "Invalid Coordinates"},
       }) {
    // Set again for each line, or the position left by an earlier good warp would hide a bad one
    // that moves the craft.
    world.map.CameraBrush()->SetPosition(world::Vector{1, 2, 3}, false);
    EXPECT_EQ(Run(c.line), std::vector<std::string>{c.reply}) << c.line;
    if (c.reply == "Invalid Coordinates") {
      const world::Vector at = Camera();
      EXPECT_EQ(at.x, 1) << c.line << ": a bad warp moves nothing";
      EXPECT_EQ(at.z, 3) << c.line;
    }
  }
  // The limit follows this setting, so numbers refused above are now inside. The nearest float to
  // -1999999.9 is -1999999.875, still within the field, though seven digits round it to -2000000
  // in the reply.
  settings.BoxSize = 2000000;
  EXPECT_EQ(Run("warp 1234567.8,-1999999.9"),
            std::vector<std::string>{"Warping to (1234568, -2000000)"});
}

TEST_F(CommandsTest, AWarpDuringARoundForfeitsIt) {
  using rules::RoundState;
  const rules::TimePoint now = rules::At(1'750'000'000);
  for (RoundState state :
       {RoundState::WarpPitchBlack, RoundState::Penalty, RoundState::PitchBlack}) {
    settings.Round.Set(state, now);
    // The callback only appends, so the previous state's message has to go first.
    faded.clear();
    Run("warp 0,0");
    EXPECT_FALSE(settings.Round.Running());
    EXPECT_EQ(faded, std::vector<std::string>{
                         "You have forfeit your score and no longer have a legit arrival time."});
  }
  // A bad warp leaves the round alone.
  settings.Round.StartRideOut(now);
  Run("warp 9e9,0");
  EXPECT_EQ(settings.Round.State(), RoundState::Penalty);
}

TEST_F(CommandsTest, HelpListsTheCommandsWhateverTheSpelling) {
  // Letter case, slashes and dashes do not count, even inside the word, and text after the word is
  // ignored.
  for (const char* line : {"help", "/HELP", "Help", "--?", "?", "cmdlist", "help me", "h/e/l/p"}) {
    EXPECT_EQ(Run(line), kHelp) << line;
  }
}

TEST_F(CommandsTest, UnknownWordsAndTheEmptyLineAreInvalid) {
  const std::string longLine(10000, 'x');
  // A leading blank or tab leaves the command word empty, and "warp0,0" has no blank to end its
  // word.
  for (const std::string& line :
       {std::string(""), std::string(" help"), std::string("xyzzy"), std::string("w\xE9rp 1,1"),
        std::string("warp0,0"), longLine, std::string("\t"), std::string("?? x")}) {
    EXPECT_EQ(Run(line), std::vector<std::string>{"Invalid Command"}) << line.substr(0, 20);
  }
  EXPECT_EQ(quits, 0);
}

TEST_F(CommandsTest, SoundReportsAndSwitchesOnlyOnASwitchValue) {
  // The reply gives the state after the command. "sound yes" starts from off and must report
  // False, because "yes" is no switch value; -1 counts as on, and blanks around the value are
  // dropped.
  struct Case {
    std::string line;
    bool before, after;
  };
  for (const Case& c :
       {Case{"sound", true, true}, Case{"sound yes", false, false}, Case{"SOUND Off", true, false},
        Case{"audio 1", false, true}, Case{"soundenabled -1", false, true},
        Case{"audioenabled  FALSE ", true, false}, Case{"sound on", false, true},
        Case{"sound 0", true, false}, Case{"sound 2", true, true}}) {
    settings.SoundEnabled = c.before;
    EXPECT_EQ(Run(c.line), std::vector<std::string>{std::string("SoundEnabled = ") +
                                                    (c.after ? "True" : "False")})
        << c.line;
    EXPECT_EQ(settings.SoundEnabled, c.after) << c.line;
  }
}

TEST_F(CommandsTest, WireSwitchesTheDeviceToo) {
  EXPECT_EQ(Run("wire on"), std::vector<std::string>{"WireFrame = True"});
  EXPECT_TRUE(settings.WireFrame);
  EXPECT_EQ(device->GetQuality(), scene::kQualityWireframe);
  // Only a switch value touches the device.
  device->SetQuality(scene::kQualityGouraud);
  EXPECT_EQ(Run("frame"), std::vector<std::string>{"WireFrame = True"});
  EXPECT_EQ(device->GetQuality(), scene::kQualityGouraud);
  EXPECT_EQ(Run("wireframe false"), std::vector<std::string>{"WireFrame = False"});
  EXPECT_FALSE(settings.WireFrame);
  EXPECT_EQ(device->GetQuality(), scene::kQualityGouraud);
  // The setting is already off here, so this shows that a switch value reaches the device even
  // when the setting does not change.
  device->SetQuality(scene::kQualityWireframe);
  Run("wire off");
  EXPECT_EQ(device->GetQuality(), scene::kQualityGouraud);
  // Without a device the setting alone changes.
  device.reset();
  EXPECT_EQ(Run("wire 1"), std::vector<std::string>{"WireFrame = True"});
}

TEST_F(CommandsTest, QuitAsksTheGameToEndWithoutAReply) {
  int asked = 0;
  for (const char* line : {"quit", "EXIT now", "/close"}) {
    EXPECT_TRUE(Run(line).empty()) << line;
    // Counts up with each line, so a request that is missing or made twice fails at its own line.
    EXPECT_EQ(quits, ++asked) << line;
  }
  // The game's own quit: the quit state of signals and the desktop is not touched.
  EXPECT_FALSE(platform::QuitRequested());
}

TEST_F(CommandsTest, RegisteredCommandsRunAndJoinTheHelp) {
  std::vector<std::string> got;
  commands.Register(
      {{"fog", "mist"}, [&](const std::string& a) { got.push_back(a); }, "   [fog] <distance>"});
  // A second owner of a word already taken: it must not run, and its empty help text adds no line.
  commands.Register({{"help"}, [&](const std::string&) { got.push_back("second help"); }, ""});
  // The handler gets the argument without the blanks around it and is found by its second word in
  // capitals.
  Run("MIST  1500 ");
  EXPECT_EQ(got, std::vector<std::string>{"1500"});
  std::vector<std::string> help = kHelp;
  help.insert(help.end() - 1, "   [fog] <distance>");
  EXPECT_EQ(Run("help"), help);  // the first "help" keeps the word
  const auto words = commands.CommandWords();
  EXPECT_EQ(words.front(), "warp");
  // The repeated "help" adds no word, so the last word of the first registration stays at the end.
  EXPECT_EQ(words.back(), "mist");
  EXPECT_EQ(std::count(words.begin(), words.end(), "help"), 1);
}

TEST_F(CommandsTest, EnterInTheConsoleRunsTheCommand) {
  // The other tests call Process directly; only this one needs the console to know its commands.
  console.SetCommandLine(&commands);
  testfix::Keyboard keys;
  // One frame down and one frame up: the release lets the next press of the same key count.
  auto press = [&](int code) {
    keys.state[code] = 0x80;
    console.KeyboardState(keys.state);
    keys.state[code] = 0;
    console.KeyboardState(keys.state);
  };
  for (char c : std::string("sound")) press(testfix::Keyboard::CodeOf(c));
  press(overlay::kKeyEnter);
  EXPECT_EQ(console.Messages().back(), "SoundEnabled = True");
  EXPECT_EQ(console.History().back(), "sound");
}

TEST(CommandNumbers, WrittenInShortestDecimalOfSevenDigits) {
  struct Case {
    float v;
    const char* text;
  };
  // Digits beyond the seventh are rounded away and filled with zeros, so 12345678 becomes
  // 12345680. Small values are written out without an exponent, and negative zero loses its sign.
  for (const Case& c : {Case{100, "100"}, Case{-2.5f, "-2.5"}, Case{0, "0"}, Case{-0.0f, "0"},
                        Case{0.1f, "0.1"}, Case{1234567.8f, "1234568"}, Case{12345678, "12345680"},
                        Case{0.00012345678f, "0.0001234568"}, Case{149999.9f, "149999.9"},
                        Case{1e-10f, "0.0000000001"}, Case{-2000000, "-2000000"}}) {
    EXPECT_EQ(gCommands::NumberText(c.v), c.text) << c.v;
  }
}

}  // namespace
