// The font service: family lookup, sizes, measuring and rendering of Windows-1252 text.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/pictures/Font.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {
namespace {

TEST(FontTest, FamiliesResolveToTheirInstalledStandIns) {
  const bool wine = std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf");
  struct {
    const char* asked;
    std::string expected;
  } cases[] = {{"Arial", "Liberation Sans"},
               {"Comic Sans MS", "Comic Neue"},
               {"Tahoma", wine ? "Tahoma" : "DejaVu Sans"},
               {"DejaVu Sans", "DejaVu Sans"}};
  for (auto& c : cases) {
    Font f(c.asked, 8.25);
    EXPECT_EQ(f.Family(), c.expected) << c.asked;
    EXPECT_EQ(f.RequestedFamily(), c.asked);
    EXPECT_TRUE(std::filesystem::exists(f.FilePath())) << f.FilePath();
  }
}

// One library answers every font of its owner as a library per font would, also when a family
// is asked again after its fonts-wine files were added; libraries made one after another each
// answer on their own, and a font keeps working once its library is gone.
TEST(FontTest, ALibraryServesManyFontsThatOutliveIt) {
  std::unique_ptr<Font> kept;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    FontLibrary library;
    for (int ask = 0; ask < 2; ++ask) {
      for (const char* family : {"Tahoma", "Arial", "Comic Sans MS", "DejaVu Sans"}) {
        Font shared(library, family, 8.25), own(family, 8.25);
        EXPECT_EQ(shared.Family(), own.Family()) << family;
        EXPECT_EQ(shared.FilePath(), own.FilePath()) << family;
        std::string matched;
        EXPECT_EQ(library.FindFontFile(family, &matched), own.FilePath()) << family;
        EXPECT_EQ(matched, own.Family()) << family;
      }
    }
    kept = std::make_unique<Font>(library, "Arial", 8.25);
  }
  EXPECT_EQ(kept->TextWidth("AB"), Font("Arial", 8.25).TextWidth("AB"));
  EXPECT_GT(kept->Render("AB", 0xFFFFFFFF).Width, 0);
}

TEST(FontTest, PointSizeAtTheScreensDpi) {
  EXPECT_EQ(Font("Arial", 8.25, 96).PixelSize(), 11);
  EXPECT_EQ(Font("Arial", 12, 96).PixelSize(), 16);
  EXPECT_EQ(Font("Arial", 8.25, 72).PixelSize(), 8);
}

TEST(FontTest, MeasuresTextInPixels) {
  Font f("Arial", 8.25);
  EXPECT_EQ(f.TextWidth(""), 0);
  const int a = f.TextWidth("A"), ab = f.TextWidth("AB"),
            many = f.TextWidth("Score: 1st 0(s) - 2nd 0(s) 0(s)");
  EXPECT_GT(a, 3);
  EXPECT_GT(ab, a);
  EXPECT_GT(many, 100);
  EXPECT_LT(many, 260);
  EXPECT_GE(f.TextHeight("A"), 11);
  EXPECT_LE(f.TextHeight("A"), 16);
  EXPECT_EQ(f.TextHeight("gÉ"), f.LineHeight());
  Font big("Arial", 16.5);
  EXPECT_GT(big.TextWidth("AB"), ab);
}

TEST(FontTest, RendersColouredTextOnTransparency) {
  Font f("Tahoma", 8.25);
  TextImage img = f.Render("Hi!", 0xFFFFFFFF);
  EXPECT_EQ(img.Width, f.TextWidth("Hi!"));
  EXPECT_EQ(img.Height, f.LineHeight());
  ASSERT_EQ(img.Pixels.size(), static_cast<size_t>(img.Width * img.Height));
  int opaqueWhite = 0, transparent = 0;
  for (uint32_t p : img.Pixels) {
    if (p == 0xFFFFFFFF) ++opaqueWhite;
    if ((p >> 24) == 0) ++transparent;
  }
  EXPECT_GT(opaqueWhite, 5);
  EXPECT_GT(transparent, img.Width * img.Height / 3);
  TextImage red = f.Render("Hi!", 0xFFFF0000);
  bool sawRed = false;
  for (uint32_t p : red.Pixels) sawRed |= p == 0xFFFF0000;
  EXPECT_TRUE(sawRed);
  TextImage none = f.Render("", 0xFFFFFFFF);
  EXPECT_EQ(none.Width, 0);
  EXPECT_TRUE(none.Pixels.empty());
}

TEST(FontTest, WindowsCodePageBytesBecomeUtf8) {
  struct {
    std::string in, out;
  } cases[] = {
      {"Abc 1", "Abc 1"},
      {"\x80", "\xE2\x82\xAC"},                    // euro sign
      {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // curly quotes
      {"\xE9", "\xC3\xA9"},                        // e acute
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      {"\x81", "\xEF\xBF\xBD"},  // unassigned
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (auto& c : cases) EXPECT_EQ(Font::Cp1252ToUtf8(c.in), c.out);
  // Accented text measures wider than nothing, so the bytes reach the font as characters.
  Font f("Arial", 8.25);
  EXPECT_GT(f.TextWidth("\xE9\xE8"), 0);
}

}  // namespace
}  // namespace platform
