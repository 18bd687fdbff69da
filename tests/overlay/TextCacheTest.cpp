// Cached text pictures draw what DrawText draws, clipped the same way, and are made once.
#include "overlay/TextCache.h"

#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "platform/toolkit/RuntimeError.h"

namespace {

TEST(TextCache, DrawsTheSamePixelsAsDrawTextAtEveryEdge) {
  const std::string text = "Scores: 1st 12(s) - 2nd 3(s) 4(s)";
  const int w = testfix::HostFont().TextWidth(text);
  struct Case {
    int x, y;
  };
  for (const Case& c : {Case{10, 10}, Case{-20, 5}, Case{5, -6}, Case{200 - w / 2, 95},
                        Case{-5000, 0}, Case{0, 5000}}) {
    overlay::TextCache cache;
    auto drawn = testfix::BackBuffer(200, 100);
    auto want = testfix::BackBuffer(200, 100);
    cache.Draw(*drawn, c.x, c.y, text);
    want->DrawText(c.x, c.y, text);
    EXPECT_TRUE(testfix::SamePixels(*drawn, *want)) << c.x << ", " << c.y;
  }
}

TEST(TextCache, ATextIsRasterisedOncePerFontAndColour) {
  overlay::TextCache cache;
  auto back = testfix::BackBuffer(300, 40);
  for (int i = 0; i < 5; ++i) cache.Draw(*back, 0, 0, "same text");
  EXPECT_EQ(cache.Renders(), 1u);
  // Another colour is another picture, and it is drawn in that colour.
  back->SetForeColor(0xFF0000);
  auto want = testfix::BackBuffer(300, 40);
  want->DrawText(0, 0, "same text");
  want->SetForeColor(0xFF0000);
  want->DrawText(0, 20, "same text");
  cache.Draw(*back, 0, 20, "same text");
  EXPECT_EQ(cache.Renders(), 2u);
  EXPECT_TRUE(testfix::SamePixels(*back, *want));
  // Texts that come and go do not pile up.
  for (int i = 0; i < 3000; ++i) cache.Draw(*back, 0, 0, "clock " + std::to_string(i));
  EXPECT_LE(cache.Size(), overlay::TextCache::kKeepDraws + 1);
}

TEST(TextCache, NoFontRaisesAndAnEmptyTextDrawsNothing) {
  overlay::TextCache cache;
  platform::Surface bare(10, 10);
  EXPECT_THROW(cache.Draw(bare, 0, 0, "x"), platform::RuntimeError);
  auto back = testfix::BackBuffer(10, 10);
  cache.Draw(*back, 0, 0, "");
  EXPECT_TRUE(testfix::SamePixels(*back, *testfix::BackBuffer(10, 10)));
}

}  // namespace
