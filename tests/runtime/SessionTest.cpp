// The session and the main loop: map or no map, DownTime, the quit signal, display loss.
#include "runtime/Session.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "RuntimeFixture.h"
#include "display/DisplaySetup.h"
#include "overlay/gCommands.h"
#include "overlay/gConsole.h"
#include "overlay/gHud.h"
#include "overlay/gMenu.h"
#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/GlWindow.h"
#include "platform/scene/DeviceBackend.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/EventPump.h"
#include "platform/system/Signals.h"
#include "platform/system/Timer.h"
#include "platform/toolkit/RuntimeError.h"
#include "runtime/gCamera.h"
#include "runtime/gControls.h"
#include "sound/gSound.h"
#include "support/Bitmaps.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace {

using Session = testfix::RuntimeFixture;

uint32_t Rgb(uint32_t p) { return p & 0x00FFFFFF; }

TEST_F(Session, WithoutAMapTheSceneIsBlackAndTheConsoleSaysSo) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  program.Store.Record.SoundEnabled = false;  // the device decides, not the record
  game.LoadWorld();
  Play();
  EXPECT_TRUE(game.SessionRunning());
  EXPECT_EQ(Current().gConsole->Messages(), std::deque<std::string>{"Map not found!"});
  ASSERT_TRUE(Current().gMap);
  EXPECT_FALSE(Current().gMap->Loaded());
  ASSERT_TRUE(Current().gSound);
  EXPECT_TRUE(program.Store.Record.SoundEnabled);
  ASSERT_TRUE(display.RMViewport);  // the empty scene, seen from a bare frame

  display.DS_Back->DrawText(40, 40, "HUD");
  game.RenderFrame();
  std::vector<uint32_t> frame = display.DDraw->ReadFrame();
  int white = 0, other = 0;
  for (uint32_t p : frame) {
    if (Rgb(p) == 0xFFFFFF)
      ++white;
    else if (Rgb(p) != 0)
      ++other;
  }
  EXPECT_GT(white, 10);  // the overlay's text over the black scene
  EXPECT_EQ(other, 0);
}

TEST_F(Session, UnloadStoresDownTimeAndReleasesTheSession) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  EXPECT_EQ(Column("DownTime"), "");
  clock.Advance(125);
  game.UnloadWorld();
  EXPECT_EQ(Column("DownTime"), platform::FormatDateTime(clock.Now()));
  EXPECT_FALSE(game.SessionRunning());
  EXPECT_EQ(game.CurrentSession(), nullptr);
  EXPECT_FALSE(display.RMViewport);
  EXPECT_EQ(display.FR_Scene->GetChildCount(), 0);  // the empty view is gone too
  EXPECT_NO_THROW(game.UnloadWorld());              // again, without a session
}

TEST_F(Session, DownTimeIsABoundValueNotSql) {
  // A clock text can never carry SQL, but the statement must not be built from it either way:
  // the record is changed only in DownTime.
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  std::string before = Column("Score1st");
  game.UnloadWorld();
  EXPECT_EQ(Column("Score1st"), before);
  EXPECT_EQ(Column("DownTime").size(), 19u);
}

TEST_F(Session, MapIsReadAndTheCameraBrushStandsAtTheSavedPlace) {
  WriteMap("world\r\n{\r\nfogdistance 4000\r\n}\r\n");
  program.Store.Record.LocX = 120.0;
  program.Store.Record.LocY = 0.0;
  program.Store.Record.LocZ = -3500.5;
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  EXPECT_TRUE(Current().gConsole->Messages().empty());
  ASSERT_TRUE(Current().gMap);
  EXPECT_TRUE(Current().gMap->Loaded());
  EXPECT_TRUE(display.frmMain.nRealTime.Enabled());  // the world moves the camera brush
  world::Vector at;
  Current().gMap->CameraBrush()->GetPosition(at, false);
  EXPECT_FLOAT_EQ(at.x, 120.0f);
  EXPECT_FLOAT_EQ(at.z, -3500.5f);
  EXPECT_FLOAT_EQ(program.Store.Record.FogDistance, 4000.0f);
  game.RenderFrame();
  game.UnloadWorld();
  EXPECT_FALSE(display.frmMain.nRealTime.Enabled());
}

TEST_F(Session, BrokenMapIsAnErrorForTheCaller) {
  WriteMap("world\r\n{\r\nfogdistance lots\r\n}\r\n");
  display::InitDisplay(display, program.Store.Record, program.Config);
  EXPECT_THROW(game.LoadWorld(), platform::RuntimeError);
}

TEST_F(Session, MainLoopRunsUntilAQuitSignal) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  int ticks = 0;
  // The signal arrives while frames are being rendered, as a SIGTERM from outside would.
  platform::Timer killer(
      program.Pump,
      [&] {
        if (++ticks == 3) std::raise(SIGTERM);
      },
      1, true);
  game.RunMainLoop();
  EXPECT_TRUE(platform::QuitRequested());
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(game.SessionRunning());  // ending the session is the ending sequence's job
}

TEST_F(Session, TheWindowsCloseButtonEndsTheMainLoop) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  // SDL turns the close button of the program's only window into SDL_QUIT.
  SDL_Event close{};
  close.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  // A loop that ignored the close would run on: this stops it after a while, and says so.
  int ticks = 0;
  bool forced = false;
  platform::Timer guard(
      program.Pump,
      [&] {
        if (++ticks == 64) forced = true;
        game.RequestQuit();
      },
      1, true);
  game.RunMainLoop();
  EXPECT_TRUE(platform::QuitRequested());
  EXPECT_FALSE(forced) << "the close button did not end the loop";
}

TEST_F(Session, MainLoopTestsTheQuitFlagBeforeEachFrame) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  // Asked from inside the loop by the console's quit command: the loop ends after that frame
  // (a frame flips and clears the back buffer), through the game, not the quit signals' state.
  display.DS_Back->SetPixel(5, 5, 0xFFFFFFFF);
  platform::Timer quit(
      program.Pump, [this] { game.CurrentSession()->gCommands->Process("quit"); }, 30, true);
  game.RunMainLoop();
  quit.SetEnabled(false);
  EXPECT_TRUE(game.Quitting());
  EXPECT_FALSE(platform::QuitRequested());
  EXPECT_EQ(display.DS_Back->GetPixel(5, 5), 0u);

  // Already asked: not one frame.
  display.DS_Back->SetPixel(5, 5, 0xFFFFFFFF);
  game.RunMainLoop();
  EXPECT_EQ(display.DS_Back->GetPixel(5, 5), 0xFFFFFFFFu);
}

TEST_F(Session, DisplayLossEndsTheSessionWaitsRepairsAndStartsAnother) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  // The first session is marked by its console, opened here: a new session starts with it closed.
  // (Comparing addresses would not do: a new session may be made where the old one was.)
  ASSERT_TRUE(game.CurrentSession());
  ASSERT_FALSE(game.CurrentSession()->ConsoleVisible());
  game.CurrentSession()->ToggleConsole();
  ASSERT_TRUE(game.CurrentSession()->ConsoleVisible());
  display.DDraw->Hide();
  bool sessionEndedWhileAway = false;
  std::string downTimeWhileAway;
  int ticks = 0;
  platform::Timer comeBack(
      program.Pump,
      [&] {
        if (++ticks < 3) return;
        sessionEndedWhileAway = !game.SessionRunning() && !game.CurrentSession();
        downTimeWhileAway = Column("DownTime");
        display.DDraw->Show();
      },
      1, true);
  game.RenderFrame();
  comeBack.SetEnabled(false);
  EXPECT_TRUE(sessionEndedWhileAway);
  EXPECT_EQ(downTimeWhileAway, platform::FormatDateTime(clock.Now()));
  EXPECT_EQ(display.DDraw->TestCooperativeLevel(), 0);
  EXPECT_TRUE(game.SessionRunning());
  ASSERT_TRUE(game.CurrentSession());
  EXPECT_FALSE(game.CurrentSession()->ConsoleVisible());
  EXPECT_TRUE(display.RMViewport);
}

TEST_F(Session, QuittingWhileTheDisplayIsAwayEndsTheWait) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  display.DDraw->Hide();
  platform::Timer interrupt(
      program.Pump, [] { std::raise(SIGINT); }, 1, true);
  game.RenderFrame();
  interrupt.SetEnabled(false);
  EXPECT_TRUE(platform::QuitRequested());
  EXPECT_FALSE(game.SessionRunning());
  EXPECT_NO_THROW(game.UnloadWorld());
}

TEST_F(Session, AFailingFrameCostsOnlyItself) {
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  auto viewport = display.RMViewport;
  display.RMViewport.reset();
  display.DS_Back->DrawText(0, 0, "lost");  // what the failing frame's overlays had drawn
  EXPECT_NO_THROW(game.RenderFrame());
  display.RMViewport = viewport;
  // The next frame renders, and nothing the failed frame had drawn shows in it.
  game.RenderFrame();
  std::vector<uint32_t> frame = display.DDraw->ReadFrame();
  const int w = display.DDraw->Width();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(Rgb(frame[static_cast<size_t>(y * w + x)]), 0u) << x << "," << y;
}

// A fault that repeats every frame is said once, with its count; a second kind of fault is said
// when it first comes; nothing more while frames work.
TEST_F(Session, FrameErrorsAreReportedOnceEachWithTheirRepeats) {
  std::vector<std::string> reports;
  program.Log.SetReportSink([&](const std::string& line) { reports.push_back(line); });
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  game.RenderFrame();
  ASSERT_TRUE(reports.empty());
  const std::string failed = "Quillmere: a 3D frame failed: ";
  const std::string source = platform::AppExeName();
  const std::string noViewport = failed + "Error 91 in " + source + ": No viewport";
  const std::string noDisplay = failed + "Error 91 in " + source + ": The display is not set up";

  auto viewport = display.RMViewport;
  display.RMViewport.reset();
  for (int i = 0; i < 58; ++i) game.RenderFrame();
  EXPECT_EQ(reports, std::vector<std::string>{noViewport}) << "said once, when it came";
  platform::GlWindow* window = display.DDraw;
  display.DDraw = nullptr;
  for (int i = 0; i < 3; ++i) game.RenderFrame();
  display.DDraw = window;
  game.RenderFrame();  // the first fault again, once
  display.RMViewport = viewport;
  for (int i = 0; i < 5; ++i) game.RenderFrame();
  EXPECT_EQ(reports, (std::vector<std::string>{noViewport, noViewport + " (repeated 57 times)",
                                               noDisplay, noDisplay + " (repeated 2 times)",
                                               noViewport + " (repeated 1 time)"}));
  // Repeats not yet said when the game ends are said then.
  display.RMViewport.reset();
  for (int i = 0; i < 4; ++i) game.RenderFrame();
  display.RMViewport = viewport;
  reports.clear();
  platform::ClearQuit();
  game.RequestQuit();
  game.RunMainLoop();
  EXPECT_EQ(reports, std::vector<std::string>{noViewport + " (repeated 4 times)"});
  program.Log.SetReportSink({});
}

}  // namespace

namespace {

// One white wall 100 ahead of the origin under full ambient light, blue fog complete at 1000.
// A white 24-bit bitmap of `width` x `height` pixels as Data/Textures/Worlds/<name>.bmp.
void WriteBitmap(const std::filesystem::path& dir, const std::string& name, uint32_t width,
                 uint32_t height) {
  std::filesystem::create_directories(dir / "Data" / "Textures" / "Worlds");
  support::WriteBitmap((dir / "Data" / "Textures" / "Worlds" / (name + ".bmp")).string(),
                       static_cast<int>(width), static_cast<int>(height),
                       std::vector<uint32_t>(size_t{width} * height, 0xFFFFFF));
}

void WriteWallBitmap(const std::filesystem::path& dir) { WriteBitmap(dir, "wall", 16, 16); }

const char* const kWallMap =
    "world\r\n{\r\nfogcolor 0 0 1\r\nfogdistance 1000\r\n}\r\n"
    "light\r\n{\r\ntype ambient\r\ncolor 1 1 1\r\n}\r\n"
    "mapbrush\r\n{\r\nface\r\n{\r\ntexture wall\r\n"
    "vertex -10 -10 100 0 1\r\nvertex -10 10 100 0 0\r\nvertex 10 10 100 1 0\r\nvertex 10 -10 100 "
    "1 1\r\n"
    "}\r\n}\r\n";

TEST_F(Session, TheWorldIsRenderedThroughTheChaseView) {
  WriteWallBitmap(dir);
  WriteMap(kWallMap);
  program.Store.Record.ScreenWidth = 320;
  program.Store.Record.ScreenHeight = 240;
  // The craft past the wall, so the view (500 behind it, 20 up) stands at the origin.
  program.Store.Record.LocZ = 500;
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  EXPECT_TRUE(Current().gConsole->Messages().empty()) << Current().gConsole->Messages().front();
  game.RenderFrame();
  std::vector<uint32_t> frame = display.DDraw->ReadFrame();
  // The wall's middle is 20 below the view's height, 100 ahead: 48 rows below the middle.
  uint32_t wall = frame[168 * 320 + 160];
  uint32_t r = (wall >> 16) & 0xFF, g = (wall >> 8) & 0xFF, b = wall & 0xFF;
  // White, with a tenth of the blue fog (linear from 1 to 1000, the wall at 100).
  EXPECT_NEAR(static_cast<int>(r), 230, 10) << std::hex << wall;
  EXPECT_EQ(g, r);
  EXPECT_GE(b, 250u);
  EXPECT_EQ(Rgb(frame[120 * 320 + 160]), 0u);  // above the wall: the background
  EXPECT_EQ(Rgb(frame[168 * 320 + 20]), 0u);
}

TEST_F(Session, TheViewportLooksFromBehindTheCraftAtTheSavedPlace) {
  WriteWallBitmap(dir);
  WriteMap(kWallMap);
  program.Store.Record.ScreenWidth = 320;
  program.Store.Record.ScreenHeight = 240;
  display::InitDisplay(display, program.Store.Record, program.Config);
  struct Place {
    double x, y, z;
    bool wallAhead;
  };
  // The view beside the wall, past it, and close in front of it at its height.
  for (const Place& p :
       {Place{500, 0, 500, false}, Place{0, 0, 700, false}, Place{0, -20, 540, true}}) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y << ", " << p.z);
    program.Store.Record.LocX = p.x;
    program.Store.Record.LocY = p.y;
    program.Store.Record.LocZ = p.z;
    game.LoadWorld();
    Play();
    ASSERT_TRUE(display.RMViewport);
    const auto& view = Current().gCamera->ViewFrame();
    EXPECT_EQ(display.RMViewport->GetCamera(), view);
    scene::Vector at = view->GetPosition(display.FR_Scene.get());
    EXPECT_NEAR(at.x, p.x, 1e-3);
    EXPECT_NEAR(at.y, p.y + 20, 1e-3);
    EXPECT_NEAR(at.z, p.z - 500, 1e-3);
    game.RenderFrame();
    uint32_t centre = Rgb(display.DDraw->ReadFrame()[120 * 320 + 160]);
    if (p.wallAhead) {
      EXPECT_GE((centre >> 16) & 0xFF, 240u) << std::hex << centre;  // 60 away: little fog
    } else {
      EXPECT_EQ(centre, 0u) << std::hex << centre;
    }
    game.UnloadWorld();
  }
}

TEST_F(Session, TheMapsViewDistanceHoldsFromTheFirstSession) {
  WriteMap("world\r\n{\r\nviewdistance 1234\r\n}\r\n");
  program.Store.Record.ViewDistance = 6000;  // the record's value
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  ASSERT_TRUE(display.RMViewport);
  EXPECT_FLOAT_EQ(display.RMViewport->GetBack(), 1234);
}

TEST_F(Session, TheWorldsConsoleLinesReachTheSessionsConsole) {
  // 20 pixels wide: the world warns about the texture's size while the map loads.
  WriteBitmap(dir, "odd", 20, 16);
  std::string map = kWallMap;
  map.replace(map.find("texture wall"), 12, "texture odd");
  WriteMap(map);
  display::InitDisplay(display, program.Store.Record, program.Config);
  testing::internal::CaptureStderr();
  game.LoadWorld();
  const std::string stderrText = testing::internal::GetCapturedStderr();
  const std::deque<std::string>& lines = Current().gConsole->Messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning!! Invalid Texture Size: odd"),
            lines.end());
  EXPECT_EQ(stderrText.find("Invalid Texture Size"), std::string::npos) << stderrText;
}

}  // namespace

namespace {

TEST_F(Session, OverlaysOfAnEarlierFrameNeverShowAgain) {
  program.Store.Record.ScreenWidth = 320;
  program.Store.Record.ScreenHeight = 240;
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  // Rows the heads-up display leaves alone (it writes at the top and the bottom).
  auto lit = [](const std::vector<uint32_t>& f, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 320; ++x) n += Rgb(f[static_cast<size_t>(y) * 320 + x]) != 0;
    return n;
  };
  display.DS_Back->DrawText(10, 100, "first frame");
  game.RenderFrame();
  ASSERT_GT(lit(display.DDraw->ReadFrame(), 95, 125), 0);
  display.DS_Back->DrawText(10, 140, "second frame");  // lower down only
  game.RenderFrame();
  std::vector<uint32_t> second = display.DDraw->ReadFrame();
  EXPECT_EQ(lit(second, 95, 125), 0);
  EXPECT_GT(lit(second, 135, 165), 0);
  game.RenderFrame();  // nothing drawn there: nothing over the scene
  EXPECT_EQ(lit(display.DDraw->ReadFrame(), 95, 165), 0);
}

}  // namespace

namespace {

TEST_F(Session, TheRoundClocksSkipTheTimeTheProgramWasClosed) {
  // A ride-out whose penalty clock had run 10 s when the game ended 90 s ago.
  const std::string start = platform::FormatDateTime(clock.Now() - 100);
  const std::string down = platform::FormatDateTime(clock.Now() - 90);
  db.Exec("UPDATE Settings SET GainMode=2, SakeTime='" + start + "', DownTime='" + down +
          "' WHERE ID=1;");
  program.Store.Load(clock);
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  EXPECT_EQ(program.Store.Record.Round.State(), rules::RoundState::Penalty);
  EXPECT_EQ(Current().gControls->TheScore(), program.Store.Record.Score1st + " - 2nd 10(s) 0(s)");
  clock.Advance(5);
  EXPECT_EQ(Current().gControls->TheScore(), program.Store.Record.Score1st + " - 2nd 15(s) 0(s)");
}

TEST_F(Session, AMissingSoundOrScreenFileIsAnErrorNamingItAndLosesNothingStored) {
  WriteMap("world\r\n{\r\n}\r\n");
  display::InitDisplay(display, program.Store.Record, program.Config);
  db.Exec("UPDATE Settings SET LocX=120, LocY=0, LocZ=-3500, Score2nd='2nd 1(s) 2(s)' WHERE ID=1;");
  program.Store.Load(clock);
  for (const char* file : {"sounds/boom.wav", "Textures/Screen/console.bmp"}) {
    SCOPED_TRACE(file);
    const std::filesystem::path path = dir / "Data" / file;
    const std::filesystem::path aside = path.string() + ".aside";
    std::filesystem::rename(path, aside);
    try {
      game.LoadWorld();
      ADD_FAILURE() << "the load went through";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrFileNotFound);
      EXPECT_NE(e.description.find(path.filename().string()), std::string::npos) << e.description;
    }
    // The ending sequence after the error report.
    game.UnloadWorld();
    EXPECT_EQ(Column("LocX"), "120.0");
    EXPECT_EQ(Column("LocZ"), "-3500.0");
    EXPECT_EQ(Column("Score2nd"), "2nd 1(s) 2(s)");
    std::filesystem::rename(aside, path);
  }
  // With the files back the game starts where it was.
  game.LoadWorld();
  world::Vector at;
  Current().gMap->CameraBrush()->GetPosition(at, false);
  EXPECT_FLOAT_EQ(at.x, 120);
  EXPECT_FLOAT_EQ(at.z, -3500);
}

}  // namespace

namespace {

// A key as the window system reports it to the game's window.
void Key(const display::DisplayObjects& display, SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = display.DDraw->WindowId();
  e.key.keysym.scancode = sc;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(Session, KeysOfTheGameWindowReachTheRoundRules) {
  WriteMap("world\r\n{\r\n}\r\n");
  program.Store.Record.LocX = 5000;
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  Key(display, SDL_SCANCODE_2, true);
  program.Pump.PumpMessages();
  game.RenderFrame();
  EXPECT_EQ(program.Store.Record.Round.State(), rules::RoundState::Penalty);
  EXPECT_EQ(program.Store.Record.Round.PenaltyStart(), rules::At(clock.Now()));
  world::Vector at;
  Current().gMap->CameraBrush()->GetPosition(at, false);
  EXPECT_EQ(at.x, 0);
  Key(display, SDL_SCANCODE_2, false);
  // The console key opens the console, which then takes the keys.
  Key(display, SDL_SCANCODE_GRAVE, true);
  program.Pump.PumpMessages();
  game.RenderFrame();
  EXPECT_TRUE(Current().gConsole->Visible());
}

}  // namespace

namespace {

TEST_F(Session, ADisplayLossKeepsTheRoundAndBringsTheCraftBackWhereItWas) {
  WriteMap("world\r\n{\r\n}\r\n");
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  // A ride-out under way, the craft driven somewhere.
  program.Store.Record.Round = rules::Round::Restored(
      rules::RoundState::Penalty, rules::At(clock.Now() - 20), std::nullopt, {}, {});
  Current().gMap->CameraBrush()->SetPosition({700, 0, -300}, false);
  display.DDraw->Hide();
  int ticks = 0;
  platform::Timer comeBack(
      program.Pump,
      [&] {
        if (++ticks == 3) display.DDraw->Show();
      },
      1, true);
  game.RenderFrame();
  comeBack.SetEnabled(false);
  ASSERT_TRUE(game.SessionRunning());
  EXPECT_EQ(Column("GainMode"), "2");
  EXPECT_EQ(Column("LocX"), "700.0");
  EXPECT_EQ(Column("SakeTime"), platform::FormatDateTime(clock.Now() - 20));
  world::Vector at;
  Current().gMap->CameraBrush()->GetPosition(at, false);
  EXPECT_FLOAT_EQ(at.x, 700);
  EXPECT_FLOAT_EQ(at.z, -300);
  EXPECT_EQ(program.Store.Record.Round.State(), rules::RoundState::Penalty);
  EXPECT_EQ(Current().gControls->TheScore(), program.Store.Record.Score1st + " - 2nd 20(s) 0(s)");
}

TEST_F(Session, KeyZeroForfeitsThroughTheConsolesWarpCommand) {
  WriteMap("world\r\n{\r\n}\r\n");
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  program.Store.Record.Round = rules::Round::Restored(rules::RoundState::PitchBlack, std::nullopt,
                                                      rules::At(clock.Now()), {}, {});
  Current().gMap->CameraBrush()->SetPosition({9000, 0, 9000}, false);
  Key(display, SDL_SCANCODE_0, true);
  program.Pump.PumpMessages();
  game.RenderFrame();
  EXPECT_FALSE(program.Store.Record.Round.Running());
  world::Vector at;
  Current().gMap->CameraBrush()->GetPosition(at, false);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.z, 0);
  EXPECT_EQ(Current().gConsole->Messages().back(), "Warping to (0, 0)");
  EXPECT_EQ(Current().gHud->FadeText(),
            "You have forfeit your score and no longer have a legit arrival time.");
}

TEST_F(Session, EscapeOpensTheMenuWhichStoresTheRoundAndThePlace) {
  WriteMap("world\r\n{\r\n}\r\n");
  display::InitDisplay(display, program.Store.Record, program.Config);
  game.LoadWorld();
  Play();
  program.Store.Record.Round = rules::Round::Restored(rules::RoundState::Penalty,
                                                      rules::At(clock.Now()), std::nullopt, {}, {});
  Current().gMap->CameraBrush()->SetPosition({-450, 0, 80}, false);
  Key(display, SDL_SCANCODE_ESCAPE, true);
  program.Pump.PumpMessages();
  game.RenderFrame();
  EXPECT_TRUE(Current().gMenu->Visible);
  EXPECT_EQ(Column("GainMode"), "2");
  EXPECT_EQ(Column("LocX"), "-450.0");
  EXPECT_EQ(Current().gControls->ScreenX, program.Store.Record.ScreenWidth / 2);
}

}  // namespace

namespace {

// Hands every call to a real renderer and counts the scenes it is asked to draw.
class CountingBackend : public scene::DeviceBackend {
 public:
  explicit CountingBackend(std::shared_ptr<scene::DeviceBackend> real) : real_(std::move(real)) {}
  void Clear(const scene::Viewport& viewport, const scene::Frame* scene, int flags) override {
    real_->Clear(viewport, scene, flags);
  }
  void Render(const scene::Viewport& viewport, const scene::Frame& scene) override {
    ++renders;
    real_->Render(viewport, scene);
  }
  int renders = 0;

 private:
  std::shared_ptr<scene::DeviceBackend> real_;
};

class MenuOverScene : public testfix::RuntimeFixture {
 protected:
  // The wall in the middle of a 320 x 240 view; the menu's screen is `menuWidth` wide.
  void Start(int menuWidth) {
    WriteWallBitmap(dir);
    WriteMap(kWallMap);
    program.Store.Record.ScreenWidth = 320;
    program.Store.Record.ScreenHeight = 240;
    program.Store.Record.LocZ = 500;
    display::InitDisplay(display, program.Store.Record, program.Config);
    program.Store.Record.ScreenWidth = menuWidth;
    game.LoadWorld();
    counter = std::make_shared<CountingBackend>(std::make_shared<gl::GlRenderer>());
    display.RMDevice->SetBackend(counter);
    ASSERT_TRUE(Current().gMenu->Visible);  // a session starts with the menu up
  }

  // One frame as the main loop drew it before the menu hid the scene: the scene is always drawn.
  std::vector<uint32_t> FrameWithTheSceneDrawn() {
    display.DDraw->BeginScene();
    display.RMViewport->Clear(scene::Viewport::kClearAll, display.FR_Scene.get());
    display.RMViewport->Render(*display.FR_Scene);
    Current().DrawOverlays(*display.DS_Back);
    display.DDraw->Flip();
    return display.DDraw->ReadFrame();
  }

  static void ExpectSameFrame(const std::vector<uint32_t>& actual,
                              const std::vector<uint32_t>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a == actual.end()) return;
    const auto at = a - actual.begin();
    ADD_FAILURE() << "pixel " << at % 320 << "," << at / 320 << " is " << std::hex << *a
                  << ", drawing the scene gives " << *e;
  }

  std::shared_ptr<CountingBackend> counter;
};

// The wall's middle as the chase view sees it.
constexpr size_t kWallPixel = 168 * 320 + 160;

TEST_F(MenuOverScene, TheSceneIsNotDrawnUnderTheOpaqueMenuAndTheFrameIsTheSame) {
  Start(320);
  const std::vector<uint32_t> expected = FrameWithTheSceneDrawn();
  ASSERT_EQ(counter->renders, 1);
  game.RenderFrame();
  EXPECT_EQ(counter->renders, 1);
  ExpectSameFrame(display.DDraw->ReadFrame(), expected);

  // The frame the menu closes shows the scene again.
  Play();
  game.RenderFrame();
  EXPECT_EQ(counter->renders, 2);
  const std::vector<uint32_t> open = display.DDraw->ReadFrame();
  ExpectSameFrame(open, FrameWithTheSceneDrawn());
  EXPECT_NEAR(static_cast<int>((open[kWallPixel] >> 16) & 0xFF), 230, 10)
      << std::hex << open[kWallPixel];
  EXPECT_EQ(Rgb(open[120 * 320 + 160]), 0u);  // the background above the wall, not the menu's

  // The menu opened again hides it again.
  Current().ToggleMenu();
  ASSERT_TRUE(Current().gMenu->Visible);
  game.RenderFrame();
  EXPECT_EQ(counter->renders, 3);
  const std::vector<uint32_t> again = display.DDraw->ReadFrame();
  ExpectSameFrame(again, FrameWithTheSceneDrawn());
}

// The first menu frame comes up without the scene; the second draws it once, unseen, so that its
// uploads are done before Play; after that the menu frames leave it out.
TEST_F(MenuOverScene, TheSceneIsDrawnOnceUnderTheMenuAfterItsFirstFrame) {
  Start(320);
  const int drawnPerFrame[] = {0, 1, 1, 1};
  for (int expected : drawnPerFrame) {
    game.RenderFrame();
    EXPECT_EQ(counter->renders, expected);
  }
  const std::vector<uint32_t> menuFrame = display.DDraw->ReadFrame();
  ExpectSameFrame(menuFrame, FrameWithTheSceneDrawn());

  // A new session starts over.
  game.UnloadWorld();
  game.LoadWorld();
  display.RMDevice->SetBackend(counter);
  counter->renders = 0;
  for (int expected : drawnPerFrame) {
    game.RenderFrame();
    EXPECT_EQ(counter->renders, expected);
  }
}

TEST_F(MenuOverScene, AMenuNarrowerThanTheFrameLeavesTheSceneDrawn) {
  Start(160);
  game.RenderFrame();
  EXPECT_EQ(counter->renders, 1);
  const std::vector<uint32_t> frame = display.DDraw->ReadFrame();
  ExpectSameFrame(frame, FrameWithTheSceneDrawn());
  // Right of the menu the wall's right half shows.
  const uint32_t beside = frame[168 * 320 + 176];
  EXPECT_NEAR(static_cast<int>((beside >> 16) & 0xFF), 230, 10) << std::hex << beside;
}

}  // namespace
