// The flat window drawn offscreen: the circle, the craft, the labels and the shots, read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "flat/FlatView.h"
#include "flat/frmQuillmere.h"
#include "platform/pictures/Font.h"
#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Random.h"
#include "platform/widgets/FlatWindow.h"

#include <SDL.h>

namespace flat {
namespace {

constexpr uint32_t kGreen = 0xFF00C000, kYellow = 0xFFFFFF00, kBlack = 0xFF000000,
                   kWhite = 0xFFFFFFFF;

class FlatDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.Form_Load(nullptr);
    view.Show();
    form.Timer1_Timer();
    view.Draw();
    px = view.Window().ReadPixels();
    w = view.Window().PixelWidth();
    h = view.Window().PixelHeight();
  }

  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] | 0xFF000000; }
  // Whether `colour` appears within `r` pixels of (x, y).
  bool Near(int x, int y, uint32_t colour, int r = 1) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h && At(xx, yy) == colour) return true;
      }
    return false;
  }
  int CountIn(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += At(x, y) == colour;
    return n;
  }
  // Pixels of white text: grey to white (anti-aliased edges), never coloured.
  int TextPixelsIn(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        uint32_t p = At(x, y), r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        n += r == g && g == b && r >= 0x80;
      }
    return n;
  }

  platform::EventPump pump;
  platform::FakeClock clock{1'700'000'000};
  platform::Random random{1};
  frmQuillmere form{pump, clock, random};
  FlatView view{form};
  std::vector<uint32_t> px;
  int w = 0, h = 0;
};

TEST_F(FlatDrawTest, TheWindowHasTheDesignSize) {
  EXPECT_EQ(w, 815);  // 12225 x 8295 twips at 15 twips a pixel
  EXPECT_EQ(h, 553);
  EXPECT_EQ(form.Picture1.ScaleWidth, 12225);
  EXPECT_EQ(form.Picture1.ScaleHeight, 8295);
}

TEST_F(FlatDrawTest, GreenCircleOutlineAroundThePlayfieldCentre) {
  const int cx = w / 2, cy = h / 2, r = 47;  // diameter 1410 twips
  for (auto [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
    EXPECT_TRUE(Near(cx + dx, cy + dy, kGreen)) << dx << "," << dy;
  // Transparent inside, nothing green well outside the ring's reach.
  EXPECT_EQ(CountIn(cx - 30, cy - 30, cx + 30, cy + 30, kGreen), 0);
  EXPECT_EQ(At(cx, cy), kBlack);
  // The ring lines: Line9 runs left from the circle to x = 960 twips in the design.
  EXPECT_GT(CountIn(cx - 180, cy - 20, cx - 60, cy + 20, kGreen), 60);
}

TEST_F(FlatDrawTest, YellowCraftWithTheNoseTwentyPixelsRightOfItsCentre) {
  const int cx = static_cast<int>(std::lround((12225 / 2.0 + 80) / 15));
  const int cy = static_cast<int>(std::lround((8295 / 2.0 + 80) / 15));
  EXPECT_TRUE(Near(cx + 20, cy, kYellow));
  EXPECT_TRUE(Near(cx, cy, kYellow));
  EXPECT_FALSE(Near(cx + 24, cy, kYellow, 1));  // the nose ends there
  // Barbs 10 px back at 140 degrees either side.
  EXPECT_TRUE(Near(cx + static_cast<int>(std::lround(std::cos(140 / 57.0) * 10)),
                   cy + static_cast<int>(std::lround(std::sin(140 / 57.0) * 10)), kYellow));
  EXPECT_TRUE(Near(cx + static_cast<int>(std::lround(std::cos(220 / 57.0) * 10)),
                   cy + static_cast<int>(std::lround(std::sin(220 / 57.0) * 10)), kYellow));
}

TEST_F(FlatDrawTest, WhiteTextInTheLabels) {
  // Label1 at the top left, Label2 at the top right, Label3 at the bottom centre.
  EXPECT_GT(TextPixelsIn(0, 0, 590, 28), 150);
  EXPECT_GT(CountIn(0, 0, 590, 28, kWhite), 30);
  EXPECT_GT(TextPixelsIn(w - 237, 0, w, 82), 150);
  EXPECT_GT(TextPixelsIn(w / 2 - 104, h - 19, w / 2 + 104, h), 60);
  // Label2 is right-aligned: text reaches near its right edge, its left edge stays dark.
  EXPECT_GT(TextPixelsIn(w - 40, 0, w, 82), 10);
  EXPECT_EQ(TextPixelsIn(w - 237, 0, w - 230, 82), 0);
  // No message yet; after key 2 the message label shows white text.
  const int msgTop = h - 5 * 19;
  EXPECT_EQ(TextPixelsIn(w / 2 - 240, msgTop, w / 2 + 240, msgTop + 19), 0);
  form.Picture1_KeyDown(50, 0);
  form.Timer1_Timer();
  view.Draw();
  px = view.Window().ReadPixels();
  EXPECT_GT(TextPixelsIn(w / 2 - 240, msgTop, w / 2 + 240, msgTop + 19), 150);
}

TEST_F(FlatDrawTest, ShotDotsStayDrawnUntilErased) {
  form.Picture1_KeyDown(32, 0);
  form.Timer1_Timer();  // fires and moves the shot once
  form.Picture1_KeyUp(32, 0);
  ASSERT_EQ(form.Shots.size(), 2u);
  const Shot first = form.Shots[1];
  view.Draw();
  px = view.Window().ReadPixels();
  EXPECT_EQ(At(static_cast<int>(std::lround(first.X / 15.0)),
               static_cast<int>(std::lround(first.Y / 15.0))),
            kWhite);
  // Several moves later the old place is black again and the new one white.
  for (int i = 0; i < 5; ++i) form.Timer1_Timer();
  view.Draw();
  px = view.Window().ReadPixels();
  const Shot now = form.Shots[1];
  EXPECT_EQ(At(static_cast<int>(std::lround(first.X / 15.0)),
               static_cast<int>(std::lround(first.Y / 15.0))),
            kBlack);
  EXPECT_EQ(
      At(static_cast<int>(std::lround(now.X / 15.0)), static_cast<int>(std::lround(now.Y / 15.0))),
      kWhite);
}

TEST_F(FlatDrawTest, ResizingTheWindowRecentresTheFigure) {
  view.Window().SetClientSizeTwips(9000, 6000);
  pump.PumpEvents();
  EXPECT_EQ(form.Picture1.ScaleWidth, 9000);
  form.Timer1_Timer();
  view.Draw();
  px = view.Window().ReadPixels();
  w = view.Window().PixelWidth();
  h = view.Window().PixelHeight();
  ASSERT_EQ(w, 600);
  EXPECT_TRUE(Near(300 + 47, 200, kGreen));
  EXPECT_TRUE(Near(300 - 47, 200, kGreen));
  EXPECT_TRUE(Near(static_cast<int>(std::lround((4500 + 80) / 15.0)) + 20,
                   static_cast<int>(std::lround((3000 + 80) / 15.0)), kYellow));
}

// Window events reach the form through the pump: keys as virtual key codes, the close button.
TEST_F(FlatDrawTest, KeyAndCloseEventsReachTheForm) {
  uint32_t id = 0;  // the window's SDL id, found by its caption
  for (uint32_t i = 1; i < 64 && id == 0; ++i)
    if (SDL_Window* sw = SDL_GetWindowFromID(i);
        sw && std::string(SDL_GetWindowTitle(sw)) == "The Quillmere")
      id = i;
  ASSERT_NE(id, 0u);
  auto key = [&](uint32_t type, SDL_Scancode sc, SDL_Keycode kc) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = kc;
    SDL_PushEvent(&e);
  };
  key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP);
  key(SDL_KEYDOWN, SDL_SCANCODE_2, SDLK_2);
  key(SDL_KEYDOWN, SDL_SCANCODE_KP_2, SDLK_KP_2);  // not a game key
  pump.PumpEvents();
  EXPECT_EQ(form.KeysDown, KeyUp | Key2);
  key(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP);
  pump.PumpEvents();
  EXPECT_EQ(form.KeysDown, Key2);
  EXPECT_FALSE(form.Unloaded());

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = id;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  pump.PumpEvents();
  EXPECT_TRUE(form.Unloaded());
  EXPECT_FALSE(form.Timer1.Enabled());
}

// The game loop asks for a draw after every pump: only a visible change (or the window asking)
// may cost one, so a game left alone draws nothing.
TEST(FlatDrawIfDueTest, DrawsOnlyWhenSomethingVisibleChanged) {
  struct Case {
    const char* what;
    std::function<void(frmQuillmere&, FlatView&)> act;
    bool draws, picturechanges;
  };
  auto expose = [](frmQuillmere& f, FlatView& v) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = v.Window().WindowId();
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    f.Pump().PumpEvents();
  };
  const Case cases[] = {
      {"idle ticks",
       [](frmQuillmere& f, FlatView&) {
         f.Timer1_Timer();
         f.Timer1_Timer();
       },
       false, false},
      {"turning",
       [](frmQuillmere& f, FlatView&) {
         f.Picture1_KeyDown(39, 0);
         f.Timer1_Timer();
       },
       true, true},
      {"drifting",
       [](frmQuillmere& f, FlatView&) {
         f.SpeedX = 40;
         f.Timer1_Timer();
       },
       true, true},
      {"a shot flies",
       [](frmQuillmere& f, FlatView&) {
         f.Picture1_KeyDown(32, 0);
         f.Timer1_Timer();
       },
       true, true},
      {"a message",
       [](frmQuillmere& f, FlatView&) {
         f.Picture1_KeyDown(50, 0);
         f.Timer1_Timer();
       },
       true, true},
      {"a label hidden", [](frmQuillmere& f, FlatView&) { f.Label1.Visible = false; }, true, true},
      {"exposed", expose, true, false},
  };
  platform::EventPump pump;
  platform::FakeClock clock{1'700'000'000};
  platform::Random random{1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmQuillmere form{pump, clock, random};
    FlatView view{form};
    form.Form_Load(nullptr);
    view.Show();
    form.Timer1_Timer();
    view.DrawIfDue();
    EXPECT_FALSE(view.DrawIfDue());  // nothing changed since
    const std::vector<uint32_t> before = view.Window().ReadPixels();
    c.act(form, view);
    EXPECT_EQ(view.DrawIfDue(), c.draws);
    EXPECT_EQ(view.Window().ReadPixels() != before, c.picturechanges);
    EXPECT_FALSE(view.DrawIfDue());
  }
}

// Fonts opened on the worker while the window is made are the ones a label would open itself:
// the same files, and the same pixels drawn; asking twice gives the one font, and a window
// closed before it ever drew waits for its worker.
TEST(FlatWindowFontsTest, FontsOpenedAheadDrawAsFontsOpenedAtTheDraw) {
  using platform::FlatWindow;
  platform::FlatLabel tahoma, arial;
  tahoma.Caption = "Score: 1st 12(s) - 2nd 3(s) 456(s)\r\nA mythical black act";
  tahoma.Width = 6000;
  tahoma.Height = 600;
  arial = tahoma;
  arial.FontName = "Arial";
  arial.Top = 900;
  arial.Alignment = platform::FlatLabel::AlignCenter;
  auto draw = [&](FlatWindow& w) {
    FlatWindow::Scene scene;
    scene.Labels = {&tahoma, &arial};
    w.Draw(scene);
    return w.ReadPixels();
  };
  platform::EventPump pump;
  FlatWindow plain(pump, "plain", 6000, 2000);
  FlatWindow ahead(pump, "ahead", 6000, 2000,
                   {{"Tahoma", 8.25}, {"Arial", 8.25}, {"Tahoma", 8.25}});
  const std::vector<uint32_t> want = draw(plain);
  EXPECT_EQ(draw(ahead), want);
  size_t lit = 0;
  for (uint32_t p : want) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 100u);  // the labels were drawn at all
  for (const char* family : {"Tahoma", "Arial"}) {
    SCOPED_TRACE(family);
    platform::Font& early = ahead.FontFor(family, 8.25);
    EXPECT_EQ(early.FilePath(), plain.FontFor(family, 8.25).FilePath());
    EXPECT_EQ(early.Family(), plain.FontFor(family, 8.25).Family());
    EXPECT_EQ(early.PixelSize(), 11);
    EXPECT_EQ(&ahead.FontFor(family, 8.25), &early);
  }
  // Another size is opened at the draw, through the library the worker made.
  EXPECT_EQ(ahead.FontFor("Tahoma", 12).FilePath(), plain.FontFor("Tahoma", 12).FilePath());
  { FlatWindow unused(pump, "unused", 3000, 2000, {{"Tahoma", 8.25}}); }
}

}  // namespace
}  // namespace flat
