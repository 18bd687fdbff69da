// The display on SDL's offscreen driver: the frame's size, the back buffer over the picture, loss.
#include "platform/renderer/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/pictures/Font.h"
#include "platform/system/EventPump.h"
#include "platform/toolkit/RuntimeError.h"

namespace {

using platform::GlWindow;

uint32_t At(const std::vector<uint32_t>& frame, int w, int x, int y) {
  return frame[static_cast<size_t>(y) * w + x] & 0x00FFFFFF;
}

TEST(Display, BackBufferHasTheRequestedSize) {
  GlWindow d("Direct3D 1st Person Game", 377, 273);
  EXPECT_FALSE(d.HasDisplayMode());
  EXPECT_THROW(d.Flip(), platform::RuntimeError);
  d.SetDisplayMode(1024, 768, false);
  EXPECT_EQ(d.Width(), 1024);
  EXPECT_EQ(d.Height(), 768);
  EXPECT_EQ(d.Back().Width(), 1024);
  EXPECT_EQ(d.Back().Height(), 768);
  int w = 0, h = 0;
  d.GetDrawableSize(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  d.Flip();
  auto frame = d.ReadFrame();
  ASSERT_EQ(frame.size(), 1024u * 768u);
  for (size_t i = 0; i < frame.size(); i += 4099) ASSERT_EQ(frame[i] & 0x00FFFFFF, 0u) << i;

  // A new mode gives a new frame and back buffer of that size.
  d.SetDisplayMode(640, 480, false);
  EXPECT_EQ(d.Back().Width(), 640);
  EXPECT_EQ(d.ReadFrame().size(), 640u * 480u);
  EXPECT_THROW(d.SetDisplayMode(0, 480, false), platform::RuntimeError);
}

TEST(Display, WhiteTextOnTheBackBufferReachesTheFrame) {
  GlWindow d("Direct3D 1st Person Game", 320, 240);
  d.SetDisplayMode(320, 240, false);
  platform::Font font("Comic Sans MS", 8.25);
  d.Back().SetFont(&font);
  d.Back().SetForeColor(0xFFFFFF);
  d.Back().DrawText(20, 30, "Map not found!");
  d.Flip();
  auto frame = d.ReadFrame();
  int white = 0, stray = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint32_t p = At(frame, 320, x, y);
      bool inText = x >= 20 && x < 20 + font.TextWidth("Map not found!") && y >= 30 &&
                    y < 30 + font.LineHeight();
      if (p == 0xFFFFFF) ++white;
      if (!inText && p != 0) ++stray;
      // Grey edges only: text in white over black never takes a hue.
      uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      ASSERT_TRUE(r == g && g == b) << x << "," << y;
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_EQ(stray, 0);
  // After the flip the back buffer is clear again for the next frame's overlays.
  for (uint32_t p : d.Back().Pixels()) ASSERT_EQ(p, 0u);
}

TEST(Display, BackBufferBlendsOverThePictureByItsAlpha) {
  GlWindow d("Direct3D 1st Person Game", 64, 64);
  d.SetDisplayMode(64, 64, false);
  d.Back().SetPixel(1, 1, 0xFF00FF00);  // opaque green
  d.Back().SetPixel(2, 1, 0x80FF0000);  // half red
  d.Back().SetPixel(3, 1, 0x00FFFFFF);  // transparent: the picture shows
  d.Flip();
  auto frame = d.ReadFrame();
  EXPECT_EQ(At(frame, 64, 1, 1), 0x00FF00u);
  uint32_t half = At(frame, 64, 2, 1);
  EXPECT_NEAR(static_cast<int>(half >> 16), 128, 2);
  EXPECT_EQ(half & 0xFFFF, 0u);
  EXPECT_EQ(At(frame, 64, 3, 1), 0u);
  // Rows are top first: the pixel at (1, 1) is not found mirrored at the bottom.
  EXPECT_EQ(At(frame, 64, 1, 62), 0u);
}

// Drawings far apart on the back buffer are sent apart: each lands where it was drawn, nothing
// between them changes, and what a frame drew never shows in the next one.
TEST(Display, SeparateDrawingsReachTheFrameWhereTheyWereDrawn) {
  GlWindow d("Direct3D 1st Person Game", 200, 150);
  d.SetDisplayMode(200, 150, false);
  auto frameWith = [&](const std::vector<std::pair<platform::Surface::Rect, uint32_t>>& boxes) {
    d.BeginScene();
    glClearColor(0, 0, 1, 1);  // the picture: blue
    glClear(GL_COLOR_BUFFER_BIT);
    d.Back().SetFillStyle(true);
    for (const auto& [r, rgb] : boxes) {
      d.Back().SetForeColor(rgb);
      d.Back().SetFillColor(rgb);
      d.Back().DrawBox(r.Left, r.Top, r.Right, r.Bottom);
    }
    d.Flip();
    return d.ReadFrame();
  };
  auto expectFrame = [](const std::vector<uint32_t>& frame,
                        const std::vector<std::pair<platform::Surface::Rect, uint32_t>>& boxes) {
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        uint32_t want = 0x0000FF;
        for (const auto& [r, rgb] : boxes)
          if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) want = rgb;
        ASSERT_EQ(At(frame, 200, x, y), want) << x << "," << y;
      }
  };
  const std::vector<std::pair<platform::Surface::Rect, uint32_t>> first = {
      {{0, 0, 10, 6}, 0xFF0000}, {{190, 140, 200, 150}, 0x00FF00}, {{90, 70, 97, 75}, 0xFFFF00}};
  expectFrame(frameWith(first), first);
  const std::vector<std::pair<platform::Surface::Rect, uint32_t>> second = {
      {{150, 10, 160, 20}, 0xFF00FF}};
  expectFrame(frameWith(second), second);
  expectFrame(frameWith({}), {});
}

// What the window shows after a flip is the frame, pixel for pixel, when the two are one size.
TEST(Display, TheWindowShowsTheFrame) {
  GlWindow d("Direct3D 1st Person Game", 160, 120);
  d.SetDisplayMode(160, 120, false);
  int w = 0, h = 0;
  d.GetDrawableSize(w, h);
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 120);
  d.BeginScene();
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  d.Back().SetFillStyle(true);
  d.Back().SetFillColor(0xFF8000);
  d.Back().SetForeColor(0xFF8000);
  d.Back().DrawBox(10, 5, 30, 15);  // near the top: the window's rows must not come out upside down
  d.Flip();
  const std::vector<uint32_t> frame = d.ReadFrame();
  std::vector<uint8_t> rgba(160 * 120 * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int differing = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(119 - y) * 160 + x) * 4];
      const uint32_t shown = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      differing += shown != At(frame, 160, x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(At(frame, 160, 20, 10), 0xFF8000u);
}

// Scaled into a larger window, the picture's edges keep their own colour: the window's outermost
// pixels take nothing from the opposite edge.
TEST(Display, AScaledFrameKeepsItsEdges) {
  // A window made at the desktop's size: the offscreen driver's surface keeps its first size.
  GlWindow probe("Direct3D 1st Person Game", 64, 48);
  SDL_Rect desk{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &desk), 0) << SDL_GetError();
  GlWindow d("Direct3D 1st Person Game", desk.w, desk.h);
  d.SetDisplayMode(64, 48, true);
  int w = 0, h = 0;
  d.GetDrawableSize(w, h);
  ASSERT_EQ(w, desk.w);
  ASSERT_EQ(h, desk.h);
  ASSERT_GT(w, 64);
  d.BeginScene();
  glClearColor(0, 1, 0, 1);  // green, with a red left column and a blue right one
  glClear(GL_COLOR_BUFFER_BIT);
  d.Back().SetPixel(0, 0, 0);  // keeps the back buffer's path in use
  for (int y = 0; y < 48; ++y) {
    d.Back().SetPixel(0, y, 0xFFFF0000u);
    d.Back().SetPixel(63, y, 0xFF0000FFu);
  }
  d.Flip();
  const platform::Surface::Rect fit = GlWindow::FitRect(64, 48, w, h);
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  auto shown = [&](int x, int y) {  // y from the top
    const uint8_t* p = &rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  const int mid = (fit.Top + fit.Bottom) / 2;
  EXPECT_EQ(shown(fit.Left, mid), 0xFF0000u);
  EXPECT_EQ(shown(fit.Right - 1, mid), 0x0000FFu);
  EXPECT_EQ(shown((fit.Left + fit.Right) / 2, mid), 0x00FF00u);
  d.RestoreDisplayMode();
}

TEST(Display, HiddenWindowIsALostDisplayUntilRestored) {
  platform::EventPump pump;
  GlWindow d("Direct3D 1st Person Game", 64, 64);
  d.SetDisplayMode(64, 64, false);
  EXPECT_EQ(d.TestCooperativeLevel(), 0);
  d.Hide();
  pump.PumpEvents();
  EXPECT_EQ(d.TestCooperativeLevel(), GlWindow::kErrNoExclusiveMode);
  d.RestoreAllSurfaces();
  pump.PumpEvents();
  EXPECT_EQ(d.TestCooperativeLevel(), 0);
}

TEST(Display, FrameFitsTheScreenWithItsAspectKept) {
  struct Case {
    int fw, fh, aw, ah;
    platform::Surface::Rect want;
  };
  const Case cases[] = {
      {1024, 768, 1024, 768, {0, 0, 1024, 768}},      // same size
      {640, 480, 1920, 1440, {0, 0, 1920, 1440}},     // same aspect, scaled up
      {1024, 768, 1920, 1080, {240, 0, 1680, 1080}},  // 4:3 on 16:9: bars left and right
      {1280, 720, 1024, 768, {0, 96, 1024, 672}},     // 16:9 on 4:3: bars above and below
      {800, 600, 1366, 768, {171, 0, 1195, 768}},     // odd margins round down on the left
      {0, 600, 1366, 768, {0, 0, 0, 0}},              // nothing to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " in " << c.aw << "x" << c.ah);
    platform::Surface::Rect r = GlWindow::FitRect(c.fw, c.fh, c.aw, c.ah);
    EXPECT_EQ(r.Left, c.want.Left);
    EXPECT_EQ(r.Top, c.want.Top);
    EXPECT_EQ(r.Right, c.want.Right);
    EXPECT_EQ(r.Bottom, c.want.Bottom);
  }
}

TEST(Display, FullScreenScalesTheFrameIntoTheDesktop) {
  platform::EventPump pump;
  GlWindow d("Direct3D 1st Person Game", 377, 273);
  d.SetDisplayMode(320, 200, true);
  pump.PumpEvents();
  int w = 0, h = 0;
  d.GetDrawableSize(w, h);
  // The window covers the desktop; the game's frame keeps its own size.
  EXPECT_GE(w, 320);
  EXPECT_GE(h, 200);
  EXPECT_EQ(d.Back().Width(), 320);
  EXPECT_EQ(d.Back().Height(), 200);
  EXPECT_NO_THROW(d.Flip());
  d.RestoreDisplayMode();
}

}  // namespace
