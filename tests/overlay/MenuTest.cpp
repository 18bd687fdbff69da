// The menu: hit testing with strict edges, the buttons, the saved round state, drawing.
#include "overlay/gMenu.h"

#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "overlay/gHud.h"
#include "platform/system/EventPump.h"
#include "platform/system/Signals.h"
#include "platform/system/Timer.h"
#include "platform/toolkit/RuntimeError.h"
#include "sound/gSound.h"
#include "store/SettingsStore.h"
#include "store/clsDBConnection.h"
#include "support/SchemaDatabase.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace {

using overlay::gMenu;
using Data = testfix::DataFolder;

// Drives a real gMenu against a temporary database, a small world and a HUD, and checks what it
// draws, stores and changes. MakeMenu must run before a test touches menu or hud, since SetUp
// leaves both null. Menu and tests share screenX and screenY: a test writes the pointer's place
// there, and the menu reads it and recentres it on opening. Stored values are read back over a
// second connection, db, so only what reached the file counts. Members are destroyed in reverse
// order, so the menu goes before the HUD, world and store it works on.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before gSound is made; the final 0 keeps a driver that the environment already
    // names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    sound = std::make_unique<sound::gSound>(soundEnabled);
    store.Open(file.File());
    // Assigned after Open, so a test starts from these defaults (BoxSize 150000) whatever the file
    // held.
    settings = testfix::SettingsValues();
  }

  void MakeMenu(int width, int height) {
    screen = testfix::Screen(width, height);
    hud = std::make_unique<overlay::gHud>(screen, fadeTimer, [] { return std::string(); });
    menu = std::make_unique<gMenu>(screen, store, world.map, *hud, screenX, screenY,
                                   [this] { ++quits; });
    menu->LoadObject(data.DataPath(), *sound);
  }
  void ClickAt(int x, int y) {
    screenX = static_cast<int16_t>(x);
    screenY = static_cast<int16_t>(y);
    menu->MouseClick();
  }
  std::string Column(const std::string& name) {
    std::shared_ptr<store::Recordset> rs;
    EXPECT_TRUE(db.rsQuery(rs, "SELECT " + name + " FROM Settings WHERE ID=1;"));
    return rs->Fields(name).ToText();
  }

  Data data;
  support::SchemaDatabase file;
  store::clsDBConnection db{file.File()};  // reads what the menu stored, from outside it
  store::SettingsStore store;
  bool soundEnabled = true;
  std::unique_ptr<sound::gSound> sound;
  // Refers into store, so it must be declared after it; an assignment to settings changes the very
  // record the menu saves.
  store::SettingsRecord& settings = store.Record;
  testfix::TestWorld world;
  platform::EventPump pump;
  platform::Timer fadeTimer{pump};
  overlay::OverlayScreen screen;
  std::unique_ptr<overlay::gHud> hud;
  int16_t screenX = 0, screenY = 0;
  std::unique_ptr<gMenu> menu;
  int quits = 0;  // the game's quit, asked through the session
};

TEST_F(MenuTest, AButtonIsHitOnlyStrictlyInsideItsEdges) {
  MakeMenu(1024, 768);
  struct Case {
    int x, y;
    gMenu::Button want;
  };
  // Play's picture covers columns 396 to 625 and rows 50 to 82, but its first column and first row
  // do not count as hits: x = 396 and y = 50 miss, 397 and 51 hit. On the far side 625 and 82
  // still hit, while 626 and 83 lie outside the picture.
  for (const Case& c :
       {Case{396, 60, gMenu::kNone}, Case{397, 51, gMenu::kPlay}, Case{625, 82, gMenu::kPlay},
        Case{626, 60, gMenu::kNone}, Case{500, 50, gMenu::kNone}, Case{500, 83, gMenu::kNone},
        Case{500, 680, gMenu::kExit}, Case{500, 350, gMenu::kEasy}, Case{500, 410, gMenu::kHard},
        Case{500, 369, gMenu::kNone}, Case{0, 0, gMenu::kNone}, Case{1024, 768, gMenu::kNone}}) {
    screenX = static_cast<int16_t>(c.x);
    screenY = static_cast<int16_t>(c.y);
    EXPECT_EQ(menu->ButtonUnderPointer(), c.want) << c.x << ", " << c.y;
  }
}

TEST_F(MenuTest, PlayHidesExitQuitsAndAMissDoesNothing) {
  MakeMenu(1024, 768);
  ASSERT_TRUE(menu->Visible);
  ClickAt(396, 60);  // on Play's left edge
  EXPECT_TRUE(menu->Visible);
  ClickAt(700, 60);
  EXPECT_TRUE(menu->Visible);
  EXPECT_EQ(quits, 0);
  ClickAt(500, 680);  // Exit: the game's quit, the menu stays
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(platform::QuitRequested());  // not the quit state of signals and the desktop
  EXPECT_TRUE(menu->Visible);
  ClickAt(397, 51);
  EXPECT_FALSE(menu->Visible);
  EXPECT_EQ(settings.BoxSize, 150000);
  // Hidden, a click reaches no button.
  ClickAt(500, 410);
  // Had the hidden menu taken the click on Hard, this would be 2000000.
  EXPECT_EQ(settings.BoxSize, 150000);
}

TEST_F(MenuTest, EasyThenHardStoresTheFieldSizeAndTellsTheHud) {
  MakeMenu(1024, 768);
  ClickAt(500, 350);
  EXPECT_FALSE(menu->Visible);
  // The record starts at 150000 too, so it is the HUD's message that shows Easy was taken.
  EXPECT_EQ(settings.BoxSize, 150000);
  EXPECT_EQ(hud->FadeText(), "The field size has been set to easy, (smaller).");
  // Easy closed the menu and a hidden menu ignores clicks, so it is shown again by hand;
  // ToggleMenu would also save the round and move the pointer.
  menu->Visible = true;
  ClickAt(500, 410);
  EXPECT_FALSE(menu->Visible);
  EXPECT_EQ(settings.BoxSize, 2000000);
  EXPECT_EQ(Column("BoxSize"), "2000000");
  EXPECT_EQ(hud->FadeText(), "The field size has been set to hard, (insane).");
}

TEST_F(MenuTest, OpeningSavesTheRoundAndClosingBringsItBack) {
  // Odd sizes put the middle on a half: 511.5 becomes 512 and 383.5 becomes 384, where integer
  // division would give 511 and 383.
  MakeMenu(1023, 767);
  // The camera brush gets its frame here, so Load must precede the SetPosition below.
  world.Load();
  menu->Visible = false;
  const auto moment = [](const char* text) { return rules::At(*platform::ParseDateTime(text)); };
  // The two moments and the two durations all differ, so a value saved in the wrong column fails a
  // check below.
  settings.Round =
      rules::Round::Restored(rules::RoundState::PitchBlack, moment("2026-12-15 09:00:00"),
                             moment("2026-12-15 09:05:30"), rules::Seconds{42}, rules::Seconds{7});
  world.map.CameraBrush()->SetPosition(world::Vector{1500.5f, 12, -20000}, false);
  menu->ToggleMenu();
  EXPECT_TRUE(menu->Visible);
  // The pointer starts in the middle, halves to even.
  EXPECT_EQ(screenX, 512);
  EXPECT_EQ(screenY, 384);
  // The round's state is stored as a number: PitchBlack is 3, and WarpPitchBlack is 1 in the next
  // test.
  EXPECT_EQ(Column("GainMode"), "3");
  EXPECT_EQ(Column("WonTime"), "42");
  EXPECT_EQ(Column("TooTime"), "7");
  EXPECT_EQ(Column("SakeTime"), "2026-12-15 09:00:00");
  EXPECT_EQ(Column("MuseTime"), "2026-12-15 09:05:30");
  EXPECT_EQ(Column("LocX"), "1500.5");
  EXPECT_EQ(Column("LocZ"), "-20000");
  EXPECT_DOUBLE_EQ(settings.LocY, 12);

  // Changes while the menu is open are undone by closing it through ToggleMenu.
  settings.Round = rules::Round{};
  world.map.CameraBrush()->SetPosition(world::Vector{0, 0, 0}, false);
  menu->ToggleMenu();
  EXPECT_FALSE(menu->Visible);
  EXPECT_EQ(settings.Round.State(), rules::RoundState::PitchBlack);
  EXPECT_EQ(settings.Round.PitchBlackStart(), moment("2026-12-15 09:05:30"));
  EXPECT_EQ(settings.Round.LastPenalty().count(), 42);
  world::Vector at{};
  world.map.CameraBrush()->GetPosition(at, false);
  EXPECT_FLOAT_EQ(at.x, 1500.5f);
  EXPECT_FLOAT_EQ(at.z, -20000);
}

TEST_F(MenuTest, WithoutAWorldTheStoredPlaceStaysAndClosingDoesNothing) {
  MakeMenu(1024, 768);
  // LocX is set in both file and record, LocZ in the file alone, so a save that copied the
  // record's place over the row would show up as a changed LocZ.
  file.Exec("UPDATE Settings SET LocX=900, LocZ=-900 WHERE ID=1;");
  settings.LocX = 900;
  settings.Round.StartWarp(rules::At(platform::SystemClock().Now()));
  menu->Visible = false;
  menu->ToggleMenu();  // Escape in a session whose map was not found
  EXPECT_TRUE(menu->Visible);
  // The round is saved even with no world; just the place columns are left alone.
  EXPECT_EQ(Column("GainMode"), "1");
  EXPECT_EQ(Column("LocX"), "900");
  EXPECT_EQ(Column("LocZ"), "-900");
  EXPECT_DOUBLE_EQ(settings.LocX, 900);
  menu->ToggleMenu();
  EXPECT_TRUE(menu->Visible) << "no world loaded: nothing happens";
  EXPECT_EQ(settings.Round.State(), rules::RoundState::WarpPitchBlack);
}

// Where each colour of the menu must be, on a W x H screen with the pointer at (px, py).
uint32_t Expected(int x, int y, int px, int py, gMenu::Button under) {
  // The pointer picture is 11 x 19 with columns 6 to 10 keyed. At px = 500 it is green from 500 to
  // 505, and 506 to 510 show the button or background. It is tested first because it lies on top.
  if (x >= px && x < px + 6 && y >= py && y < py + 19)
    return Data::kPointer;  // its keyed half shows what is below
  // Entry i of kButtons belongs to Button i + 1, so Play, at index 0, is compared with 1.
  for (int i = 0; i < 4; ++i) {
    const auto& r = gMenu::kButtons[static_cast<size_t>(i)];
    // The picture includes its left and top edges, unlike the hit test, so a pointer on column 396
    // leaves Play in its normal colour.
    if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height)
      return under == static_cast<gMenu::Button>(i + 1) ? Data::kHover : Data::kNormal;
  }
  return Data::kBackground;
}

TEST_F(MenuTest, DrawsBackgroundButtonsAndThePointerClippedAtTheEdge) {
  struct Case {
    int W, H, px, py;
    gMenu::Button under;
  };
  for (const Case& c :
       {Case{1024, 768, 500, 410, gMenu::kHard}, Case{1024, 768, 1024, 768, gMenu::kNone},
        Case{1024, 768, 1020, 760, gMenu::kNone}, Case{640, 480, 398, 52, gMenu::kPlay},
        Case{640, 480, 640, 100, gMenu::kNone}}) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " pointer " << c.px << ", " << c.py);
    MakeMenu(c.W, c.H);
    screenX = static_cast<int16_t>(c.px);
    screenY = static_cast<int16_t>(c.py);
    auto back = testfix::BackBuffer(c.W, c.H);
    menu->DrawMenu(*back);
    // Stops after five bad pixels, as a wholly wrong 1024 x 768 picture would otherwise report
    // 786432 failures.
    int wrong = 0;
    for (int y = 0; y < c.H && wrong < 5; ++y)
      for (int x = 0; x < c.W && wrong < 5; ++x)
        if ((back->GetPixel(x, y) & 0x00FFFFFFu) != Expected(x, y, c.px, c.py, c.under)) {
          ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << " is " << back->GetPixel(x, y);
          ++wrong;
        }
  }
  // Hidden, nothing is drawn.
  menu->Visible = false;
  // The last case left a 640 x 480 menu, so this buffer matches its screen.
  auto back = testfix::BackBuffer(640, 480);
  menu->DrawMenu(*back);
  EXPECT_TRUE(testfix::SamePixels(*back, *testfix::BackBuffer(640, 480)));
}

TEST_F(MenuTest, AMissingImageIsReportedWithItsFileName) {
  // Must happen before MakeMenu, whose LoadObject reads the images.
  std::filesystem::remove(data.root / "Textures" / "Screen" / "hard1.bmp");
  try {
    MakeMenu(1024, 768);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
    EXPECT_NE(e.description.find("hard1.bmp"), std::string::npos) << e.description;
  }
}

}  // namespace
