// Surfaces: bitmaps at a requested size, colour-keyed copies that fail past the edge, text, boxes.
#include "platform/pictures/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>
#include <vector>

#include "platform/pictures/Font.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/Bitmaps.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::Surface;

// Colours without alpha. Surface pixels carry alpha in the top byte, so the tests either add
// 0xFF000000 to these or strip the pixel with Rgb before comparing.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF;

class SurfaceTest : public ::testing::Test {
 protected:
  // The four colours all differ, so a flipped, shifted or swapped copy shows. The fake file exists
  // but cannot be read as a bitmap, which must raise another error than a missing file.
  void SetUp() override {
    // Top row red, magenta; bottom row green, blue.
    support::WriteBitmap((dir / "Quad.bmp").string(), 2, 2, {kRed, kMagenta, kGreen, kBlue});
    std::ofstream(dir / "fake.bmp") << "not a bitmap at all";
  }
  support::TempDir temp_{"qm_surface"};
  fs::path dir = temp_.Path();
};

uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFF; }

TEST_F(SurfaceTest, BitmapIsScaledToTheRequestedSizeKeepingExactColours) {
  // A game path: backslashes and another case resolve to the file.
  auto s = Surface::FromBitmapFile(dir.string() + "\\QUAD.BMP", 4, 6);
  ASSERT_EQ(s->Width(), 4);
  ASSERT_EQ(s->Height(), 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) {
      // From 2 x 2 to 4 x 6 each source pixel becomes a block 2 wide and 3 high: (1,2) is still
      // red and (2,3) is already blue. Blended edges would fail here, and they would also no
      // longer match a key colour.
      uint32_t want = y < 3 ? (x < 2 ? kRed : kMagenta) : (x < 2 ? kGreen : kBlue);
      EXPECT_EQ(s->GetPixel(x, y), 0xFF000000u | want) << x << "," << y;
    }
  }
}

TEST_F(SurfaceTest, BadBitmapsRaiseClearErrors) {
  struct Case {
    std::string name;
    int w, h, number;
  };
  for (const Case& c : {Case{"missing.bmp", 4, 4, platform::kErrFileNotFound},
                        Case{"fake.bmp", 4, 4, platform::kErrInvalidCall},
                        Case{"Quad.bmp", 0, 4, platform::kErrInvalidCall}}) {
    SCOPED_TRACE(c.name);
    try {
      Surface::FromBitmapFile((dir / c.name).string(), c.w, c.h);
      ADD_FAILURE() << "must raise";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, c.number);
    }
  }
}

TEST_F(SurfaceTest, KeyedCopySkipsKeyColourAndUnkeyedCopyDoesNot) {
  auto src = Surface::FromBitmapFile((dir / "Quad.bmp").string(), 2, 2);
  auto fmt = src->GetPixelFormat();
  // The two masks share no bits, so their sum is the colour with full red and full blue.
  src->SetColorKey(fmt.RedMask + fmt.BlueMask);  // magenta at any depth
  ASSERT_EQ(src->ColorKey(), kMagenta);

  Surface dest(4, 4);
  dest.Fill(0xFF123456);
  // Right and bottom of a rectangle are exclusive, so {0, 0, 2, 2} is the whole bitmap and lands
  // on (1,1) to (2,2). Its magenta pixel at (1,0) falls on (2,1).
  EXPECT_EQ(dest.BltFast(1, 1, *src, {0, 0, 2, 2}), Surface::kOk);
  EXPECT_EQ(Rgb(dest.GetPixel(1, 1)), kRed);
  EXPECT_EQ(dest.GetPixel(2, 1), 0xFF123456u);  // the key colour shows what was there
  EXPECT_EQ(Rgb(dest.GetPixel(1, 2)), kGreen);
  EXPECT_EQ(Rgb(dest.GetPixel(2, 2)), kBlue);
  EXPECT_EQ(dest.GetPixel(0, 0), 0xFF123456u);

  // The key is still set on the source; the flag alone makes this copy ignore it, so (2,1) is now
  // overwritten.
  EXPECT_EQ(dest.BltFast(1, 1, *src, {0, 0, 2, 2}, Surface::kNoColorKey | Surface::kWait),
            Surface::kOk);
  EXPECT_EQ(Rgb(dest.GetPixel(2, 1)), kMagenta);
}

TEST_F(SurfaceTest, CopiesPastAnEdgeFailAndChangeNothing) {
  auto src = Surface::FromBitmapFile((dir / "Quad.bmp").string(), 2, 2);
  Surface dest(4, 4);
  dest.Fill(0xFF000000);
  struct Case {
    int x, y;
    Surface::Rect r;
  };
  // Rectangles are given as left, top, right, bottom. In the first case columns 3 and 4 are
  // wanted, but the last column is 3.
  for (const Case& c : {Case{3, 0, {0, 0, 2, 2}},     // one column past the right
                        Case{0, 3, {0, 0, 2, 2}},     // one row past the bottom
                        Case{-1, 0, {0, 0, 2, 2}},    // left of the surface
                        Case{0, -1, {0, 0, 2, 2}},    // above it
                        Case{0, 0, {1, 0, 3, 2}},     // source rectangle past the source's edge
                        Case{0, 0, {-1, 0, 1, 1}},    // source rectangle before its start
                        Case{0, 0, {1, 1, 1, 2}}}) {  // empty rectangle
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(dest.BltFast(c.x, c.y, *src, c.r), Surface::kErrInvalidRect);
    // The whole surface is compared, so a copy that wrote the part that fits before failing would
    // be caught.
    for (uint32_t p : dest.Pixels()) ASSERT_EQ(p, 0xFF000000u);
  }
  // Exactly flush with the far corner is inside.
  EXPECT_EQ(dest.BltFast(2, 2, *src, {0, 0, 2, 2}), Surface::kOk);
  EXPECT_EQ(Rgb(dest.GetPixel(3, 3)), kBlue);
}

TEST_F(SurfaceTest, ClippedCopyTakesThePartThatLands) {
  auto src =
      Surface::FromBitmapFile((dir / "Quad.bmp").string(), 2, 2);  // red magenta / green blue
  src->SetColorKey(kMagenta);
  struct Case {
    int x, y;
    std::vector<uint32_t> want;
  };  // the 3 x 3 destination, 0 = untouched
  // Worked from the 2 x 2 source: at (2,2) only its red corner lands, on index 2 * 3 + 2 = 8. At
  // (-1,-1) only blue lands, on index 0. At (-1,2) magenta would land on index 6 but is the key,
  // so nothing changes. At (1,-1) the bottom row lands on indexes 1 and 2.
  for (const Case& c : {Case{2, 2, {0, 0, 0, 0, 0, 0, 0, 0, kRed}},     // past the right and bottom
                        Case{-1, -1, {kBlue, 0, 0, 0, 0, 0, 0, 0, 0}},  // before the left and top
                        Case{-1, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}},       // the keyed pixel only
                        Case{1, -1, {0, kGreen, kBlue, 0, 0, 0, 0, 0, 0}},  // above
                        Case{5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // wholly outside: nothing
                        Case{0, -9, {0, 0, 0, 0, 0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Surface dest(3, 3);
    // Landing wholly or partly outside still counts as success, unlike with BltFast.
    EXPECT_EQ(dest.BltClip(c.x, c.y, *src, {0, 0, 2, 2}), Surface::kOk);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Rgb(dest.Pixels()[i]), c.want[i]) << i;
  }
  Surface dest(3, 3);
  // Only the destination side is clipped; a source rectangle that is empty or reaches past the
  // source is refused even here.
  EXPECT_EQ(dest.BltClip(0, 0, *src, {1, 0, 3, 2}), Surface::kErrInvalidRect);  // past the source
  EXPECT_EQ(dest.BltClip(0, 0, *src, {1, 1, 1, 2}), Surface::kErrInvalidRect);  // empty
}

TEST_F(SurfaceTest, CopyWithinOneSurfaceReadsBeforeItWrites) {
  Surface s(4, 1);
  for (int x = 0; x < 4; ++x) s.SetPixel(x, 0, 0xFF000000u | static_cast<uint32_t>(x + 1));
  // The row 1 2 3 4 moves one to the right and must become 1 1 2 3. Copying pixel by pixel from
  // the left without a buffer would read what it had just written and give 1 1 1 1.
  ASSERT_EQ(s.BltFast(1, 0, s, {0, 0, 3, 1}, Surface::kNoColorKey), Surface::kOk);
  EXPECT_EQ(Rgb(s.GetPixel(0, 0)), 1u);
  EXPECT_EQ(Rgb(s.GetPixel(1, 0)), 1u);
  EXPECT_EQ(Rgb(s.GetPixel(2, 0)), 2u);
  EXPECT_EQ(Rgb(s.GetPixel(3, 0)), 3u);
}

TEST_F(SurfaceTest, StretchedCopyFillsTheDestinationRectangle) {
  auto src = Surface::FromBitmapFile((dir / "Quad.bmp").string(), 2, 2);
  src->SetColorKey(kMagenta);
  Surface dest(8, 8);
  // Each source pixel becomes a 4 x 4 block, so x = 3 is the last red column and x = 4 the first
  // magenta one.
  ASSERT_EQ(dest.Blt({0, 0, 8, 8}, *src, {0, 0, 2, 2}), Surface::kOk);
  EXPECT_EQ(Rgb(dest.GetPixel(3, 3)), kRed);
  EXPECT_EQ(Rgb(dest.GetPixel(4, 3)), kMagenta);  // whole-surface copies take no key
  EXPECT_EQ(Rgb(dest.GetPixel(7, 7)), kBlue);
  // Nine columns do not fit in eight: this copy refuses instead of clipping.
  EXPECT_EQ(dest.Blt({0, 0, 9, 8}, *src, {0, 0, 2, 2}), Surface::kErrInvalidRect);
  // Same size: a plain copy of the rectangle, key colour included.
  Surface same(3, 3);
  // The source's bottom row, green and blue, goes to row 1, columns 1 and 2. The pixels to the
  // left and below must stay 0, which shows that the copy keeps to its rectangle.
  ASSERT_EQ(same.Blt({1, 1, 3, 2}, *src, {0, 1, 2, 2}), Surface::kOk);
  EXPECT_EQ(Rgb(same.GetPixel(1, 1)), kGreen);
  EXPECT_EQ(Rgb(same.GetPixel(2, 1)), kBlue);
  EXPECT_EQ(same.GetPixel(0, 1), 0u);
  EXPECT_EQ(same.GetPixel(1, 2), 0u);
  ASSERT_EQ(same.Blt({0, 0, 2, 2}, *src, {0, 0, 2, 2}), Surface::kOk);
  EXPECT_EQ(Rgb(same.GetPixel(1, 0)), kMagenta);
}

TEST_F(SurfaceTest, TextureImageCarriesTheKey) {
  auto s = Surface::FromBitmapFile((dir / "Quad.bmp").string(), 2, 2);
  s->SetColorKey(kMagenta);
  platform::Image img = s->ToImage();
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 2);
  // Pixels run row by row, so index 1 is the magenta pixel at the top right and index 0 the red
  // one.
  EXPECT_TRUE(img.IsKeyed(img.argb[1]));
  EXPECT_FALSE(img.IsKeyed(img.argb[0]));
  s->ClearColorKey();
  EXPECT_FALSE(s->ToImage().colorKeyed);
}

TEST(SurfaceText, DrawsInTheForeColourOnATransparentBackground) {
  platform::Font font("Comic Sans MS", 8.25);
  Surface s(120, 30);
  s.SetFont(&font);
  s.SetForeColor(0xFFFFFF);
  s.DrawText(10, 5, "Quill");
  int inked = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      uint32_t p = s.GetPixel(x, y);
      // A new surface is all 0, so a top byte of 0 marks a pixel the text did not touch.
      if ((p >> 24) == 0) continue;
      ++inked;
      // Inside the text's box only, and white in colour.
      EXPECT_GE(x, 10);
      EXPECT_LT(x, 10 + font.TextWidth("Quill"));
      EXPECT_GE(y, 5);
      EXPECT_LT(y, 5 + font.TextHeight("Quill"));
      EXPECT_EQ(p, 0xFFFFFFFFu);  // solid white, no half-tones
    }
  }
  // The checks in the loop pass trivially when nothing is drawn, so a least amount of ink is asked
  // for as well.
  EXPECT_GT(inked, 40);

  // The text's own picture: ink in the fore colour, the rest keyed, so a keyed copy draws the same.
  auto picture = s.TextSurface("Quill");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), font.TextWidth("Quill"));
  ASSERT_TRUE(picture->HasColorKey());
  // If the key were the ink's own colour, a keyed copy would drop the text.
  EXPECT_NE(picture->ColorKey(), 0xFFFFFFu);
  Surface copy(120, 30);
  ASSERT_EQ(copy.BltClip(10, 5, *picture, {0, 0, picture->Width(), picture->Height()}),
            Surface::kOk);
  // Alpha is compared too: ink must arrive fully opaque, and pixels under the key must stay 0 as
  // in the direct drawing.
  EXPECT_EQ(copy.Pixels(), s.Pixels());
  // Empty text has no picture, so a caller must check for null before copying from the result.
  EXPECT_EQ(s.TextSurface(""), nullptr);
}

TEST(SurfaceText, ClipsAtTheEdgesAndNeedsAFont) {
  Surface s(20, 10);
  // No font is set yet, and drawing raises instead of falling back on one.
  EXPECT_THROW(s.DrawText(0, 0, "A"), platform::RuntimeError);
  platform::Font font("Comic Sans MS", 8.25);
  s.SetFont(&font);
  s.SetForeColor(0xFF0000);
  // From (15,5) only 5 x 5 pixels of this surface are left for the text; the rest is cut off
  // without an error.
  EXPECT_NO_THROW(s.DrawText(15, 5, "Wide text past the edge"));
  EXPECT_NO_THROW(s.DrawText(-30, -8, "Before the start"));
  bool red = false;
  for (uint32_t p : s.Pixels()) red |= (p >> 24) != 0 && Rgb(p) == 0xFF0000u;
  EXPECT_TRUE(red);
}

TEST(SurfaceBox, OutlineByDefaultFilledWhenSolid) {
  Surface s(10, 10);
  s.SetForeColor(0x00FF00);
  // The box covers columns 2 to 7 and rows 2 to 5, so (7,5) is its last corner and (8,6) is
  // already outside.
  s.DrawBox(2, 2, 8, 6);  // right and bottom lie outside
  EXPECT_EQ(s.GetPixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(s.GetPixel(7, 5), 0xFF00FF00u);
  EXPECT_EQ(s.GetPixel(8, 6), 0u);
  EXPECT_EQ(s.GetPixel(4, 4), 0u);  // hollow

  // The fill takes its own colour and leaves the outline in the fore colour: blue at (4,4), green
  // still at (2,2).
  s.SetFillStyle(true);
  s.SetFillColor(0x0000FF);
  s.DrawBox(2, 2, 8, 6);
  EXPECT_EQ(s.GetPixel(4, 4), 0xFF0000FFu);
  EXPECT_EQ(s.GetPixel(2, 2), 0xFF00FF00u);
  EXPECT_NO_THROW(s.DrawBox(-5, -5, 50, 50));  // clipped, never fails
}

}  // namespace

namespace {

using Rects = std::vector<platform::Surface::Rect>;

// Compares two lists regardless of order, so the tests do not depend on how the surface arranges
// or joins its rectangles. The lists are taken by value because they are sorted here, and the
// four-iterator std::equal also fails on different lengths.
bool SameRects(Rects a, Rects b) {
  auto key = [](const platform::Surface::Rect& r) {
    return std::tuple(r.Top, r.Left, r.Bottom, r.Right);
  };
  auto order = [&](const auto& x, const auto& y) { return key(x) < key(y); };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](const auto& x, const auto& y) { return key(x) == key(y); });
}

TEST(SurfaceDirtyRects, DrawnRectanglesAreTrackedUntilClearedWithZero) {
  using platform::Surface;
  Surface s(16, 40);
  EXPECT_TRUE(s.DirtyRects().empty());

  s.SetForeColor(0xFFFFFF);
  s.DrawBox(2, 10, 8, 14);  // four edges that touch: one rectangle
  EXPECT_TRUE(SameRects(s.DirtyRects(), {{2, 10, 8, 14}}));

  Surface src(4, 3);
  src.Fill(0xFF00FF00);
  EXPECT_EQ(s.BltFast(10, 30, src, {0, 0, 4, 3}), Surface::kOk);
  // Rows 39 to 41 would be needed, but the last row is 39.
  EXPECT_EQ(s.BltFast(0, 39, src, {0, 0, 4, 3}),
            Surface::kErrInvalidRect);  // failed copies touch nothing
  EXPECT_TRUE(SameRects(s.DirtyRects(), {{2, 10, 8, 14}, {10, 30, 14, 33}}));

  s.DrawBox(-5, -5, 3, 2);         // clipped at the top and left
  // The pixel fills row 14, where the box's exclusive bottom lies. They touch without overlapping,
  // and the joined rectangle ends at 15. The clipped box above ends at row 2, well short of row
  // 10, and stays on its own.
  s.SetPixel(7, 14, 0xFFFFFFFFu);  // touches the first box's bottom edge: joins it
  EXPECT_TRUE(SameRects(s.DirtyRects(), {{0, 0, 3, 2}, {2, 10, 8, 15}, {10, 30, 14, 33}}));

  // Filling with 0 returns the surface to its untouched state, pixels and tracking alike; filling
  // with another colour, as below, marks the whole surface as drawn.
  s.Fill(0);
  EXPECT_TRUE(s.DirtyRects().empty());
  for (uint32_t p : s.Pixels()) ASSERT_EQ(p, 0u);

  s.Fill(0xFF102030);
  EXPECT_TRUE(SameRects(s.DirtyRects(), {{0, 0, 16, 40}}));
  s.Fill(0);
  for (uint32_t p : s.Pixels()) ASSERT_EQ(p, 0u);
}

// Many scattered drawings: every drawn pixel stays inside the rectangles, which never overlap and
// never pass the limit, and a fill with 0 leaves the whole surface clear.
TEST(SurfaceDirtyRects, ScatteredDrawingsStayCoveredWithinTheLimit) {
  using platform::Surface;
  Surface s(200, 150);
  s.SetForeColor(0xFF8040);
  // The fixed seed and the plain remainders below give the same drawings on each run, so a failure
  // can be repeated.
  std::mt19937 random(7);
  // The surface is reused, so anything a clear left behind would show in the next round.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 60; ++i) {
      // Positions run from -10 to 209 and from -10 to 159, past all four edges. The cast comes
      // before the subtraction because the generator's values are unsigned and would wrap below
      // zero.
      const int x = static_cast<int>(random() % 220) - 10,
                y = static_cast<int>(random() % 170) - 10;
      // Every third drawing is a single pixel, clamped onto the surface; the others are boxes up
      // to 12 wide and 9 high that may hang over an edge or miss the surface.
      if (i % 3 == 0)
        s.SetPixel(std::clamp(x, 0, 199), std::clamp(y, 0, 149), 0xFF000001u + i);
      else
        s.DrawBox(x, y, x + 1 + static_cast<int>(random() % 12),
                  y + 1 + static_cast<int>(random() % 9));
    }
    const Rects& rects = s.DirtyRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_LE(rects.size(), Surface::kMaxDirtyRects);
    for (size_t a = 0; a < rects.size(); ++a) {
      EXPECT_TRUE(rects[a].Left >= 0 && rects[a].Top >= 0 && rects[a].Right <= 200 &&
                  rects[a].Bottom <= 150 && rects[a].Width() > 0 && rects[a].Height() > 0);
      for (size_t b = a + 1; b < rects.size(); ++b) {
        // Edges are exclusive, so two rectangles that merely touch count as apart.
        const bool apart = rects[a].Right <= rects[b].Left || rects[b].Right <= rects[a].Left ||
                           rects[a].Bottom <= rects[b].Top || rects[b].Bottom <= rects[a].Top;
        EXPECT_TRUE(apart) << "rectangles " << a << " and " << b << " overlap";
      }
    }
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        // Every colour drawn here is non-zero, so 0 can only mean untouched.
        if (s.GetPixel(x, y) == 0) continue;
        const bool covered = std::any_of(rects.begin(), rects.end(), [&](const auto& r) {
          return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        });
        ASSERT_TRUE(covered) << "drawn pixel (" << x << ", " << y << ") outside every rectangle";
      }
    s.Fill(0);
    EXPECT_TRUE(s.DirtyRects().empty());
    // A clear that went by the rectangles would leave behind any pixel they had missed, so all
    // pixels are checked and not just the list.
    for (uint32_t p : s.Pixels()) ASSERT_EQ(p, 0u);
  }
}

}  // namespace
