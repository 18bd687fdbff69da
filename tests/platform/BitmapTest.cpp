// Bitmap files: every variant image tools write decodes to the same picture; hostile headers and
// files that are not plain files get a clear error naming the file, before anything big is made.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Surface.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/FifoUnblocker.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::Surface;

const fs::path kVariants = fs::path(QM_BITMAP_FIXTURES);

// The picture every variant file shows (see make_variants.py there): 7 x 3, pixel (x, y) from
// the top left has colour kColours[(x + 2y) % 8]; the 1-bit file has only the first two.
constexpr uint32_t kColours[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                  0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

class BitmapVariant : public ::testing::TestWithParam<const char*> {};

TEST_P(BitmapVariant, DecodesToThePicture) {
  const std::string name = GetParam();
  const int colours = name == "pal1.bmp" ? 2 : 8;
  auto s = Surface::FromBitmapFile((kVariants / name).string(), 0, 0);
  ASSERT_EQ(s->Width(), 7);
  ASSERT_EQ(s->Height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(s->GetPixel(x, y), 0xFF000000u | kColours[(x + 2 * y) % 8 % colours])
          << x << "," << y;
    }
  }
  // Scaled like any other bitmap: nearest pixel, so the colours stay exact.
  auto big = Surface::FromBitmapFile((kVariants / name).string(), 14, 6);
  EXPECT_EQ(big->GetPixel(13, 5), s->GetPixel(6, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BitmapVariant,
    ::testing::Values("pal1.bmp", "pal4.bmp", "pal8.bmp", "pal8_used8.bmp", "pal8_topdown.bmp",
                      "os2_pal8.bmp", "os2_rgb24.bmp", "rgb16.bmp", "rgb24.bmp",
                      "rgb24_topdown.bmp", "rgb32.bmp", "bf16_565.bmp", "bf16_444.bmp",
                      "bf32_xrgb.bmp", "bf32_rgbx.bmp", "bf32_101010.bmp", "bf32_bgr_topdown.bmp",
                      "v3_alpha_bf32.bmp", "v4_bf32.bmp", "v5_rgb24.bmp", "v5_bf16_565.bmp",
                      "rle4.bmp", "rle8.bmp", "im_default.bmp", "im_bmp3.bmp", "im_os2.bmp",
                      "im_pal8_rle.bmp", "im_pal4.bmp", "im_rgb565.bmp", "im_argb4444.bmp",
                      "im_argb1555.bmp", "im_alpha32.bmp"),
    [](const auto& info) {
      std::string n = info.param;
      return n.substr(0, n.find('.'));
    });

class BitmapFiles : public ::testing::Test {
 protected:
  // A 54-byte file: file header and information header, no pixels.
  std::string HeaderOnly(const std::string& name, int32_t width, int32_t height, uint16_t bits,
                         uint32_t colours = 0, uint32_t pixelsAt = 54) {
    unsigned char b[54] = {'B', 'M'};
    auto put = [&b](int at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(2, 54, 4);
    put(10, pixelsAt, 4);
    put(46, colours, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
    return path;
  }

  static platform::RuntimeError ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const platform::RuntimeError& e) {
      return e;
    }
    ADD_FAILURE() << "no error";
    return platform::RuntimeError(0, "", "");
  }

  support::TempDir temp_{"qm_bitmaps"};
  fs::path dir = temp_.Path();
};

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A header may declare anything: the size is checked against the file and a sane limit before
// anything of that size is allocated, whether the caller asks for the declared size or not.
TEST_F(BitmapFiles, DeclaredSizesAreCheckedBeforeAnythingIsAllocated) {
  const long before = PeakKilobytes();
  struct Case {
    int32_t width, height;
    uint16_t bits;
    uint32_t colours, pixelsAt;
    int askW, askH;
    const char* says;
  };
  for (const Case& c :
       {Case{40000, 40000, 24, 0, 54, 40000, 40000, "40000 x 40000 pixels is larger"},
        Case{40000, 40000, 24, 0, 54, 64, 64, "40000 x 40000 pixels is larger"},
        Case{16000, 16000, 8, 0, 54, 16000, 16000, "16000 x 16000 pixels is larger"},
        Case{64, -64, 24, 0, 54, 64, 64, "need 12288 bytes, the file holds 0"},
        Case{0, 64, 24, 0, 54, 64, 64, "declares 0 x 64"},
        Case{8, 8, 7, 0, 54, 8, 8, "7 bits per pixel"},
        // The palette and the pixels' start are sizes too: readers allocate by them.
        Case{7, 3, 4, 0xFFFFFFFFu, 54, 7, 3, "4294967295 palette colours at 4 bits per pixel"},
        Case{7, 3, 24, 100000, 54, 7, 3, "100000 palette colours at 24 bits per pixel"},
        Case{8, 8, 8, 0, 54, 8, 8, "its palette runs past its end"},
        Case{1, 1, 24, 0, 0xFFFFFFF0u, 1, 1, "its pixels would start past its end"}}) {
    const std::string path =
        HeaderOnly("bomb.bmp", c.width, c.height, c.bits, c.colours, c.pixelsAt);
    SCOPED_TRACE(c.says);
    auto e = ErrorOf([&] { Surface::FromBitmapFile(path, c.askW, c.askH); });
    EXPECT_EQ(e.number, platform::kErrInvalidCall);
    EXPECT_NE(e.description.find(c.says), std::string::npos) << e.description;
    EXPECT_NE(e.description.find(path), std::string::npos) << e.description;
  }
  EXPECT_LT(PeakKilobytes() - before, 100 * 1024) << "the declared size was allocated";
}

TEST_F(BitmapFiles, ErrorsNameTheFileAsWrittenOnThisSystem) {
  std::ofstream(dir / "fake.bmp") << "not a bitmap at all";
  fs::copy_file(kVariants / "rgb24.bmp", dir / "Wall.bmp");
  const std::string game = dir.string() + "\\";  // the game's own form: backslashes, any case
  struct Case {
    std::string path;
    int w, h, number;
    std::string says;
  };
  for (const Case& c :
       {Case{game + "missing.bmp", 4, 4, platform::kErrFileNotFound, "File not found: "},
        Case{game + "FAKE.bmp", 4, 4, platform::kErrInvalidCall, "not a bitmap"},
        Case{game + "wall.BMP", 0, 4, platform::kErrInvalidCall, "Invalid surface size 0 x 4 for "},
        Case{game + "wall.BMP", 40000, 40000, platform::kErrInvalidCall, "Invalid surface size"}}) {
    SCOPED_TRACE(c.path);
    auto e = ErrorOf([&] { Surface::FromBitmapFile(c.path, c.w, c.h); });
    EXPECT_EQ(e.number, c.number);
    EXPECT_NE(e.description.find(c.says), std::string::npos) << e.description;
    // The real file (or the name it would have), with "/" throughout.
    std::string real = c.path.find("missing") != std::string::npos ? "missing.bmp"
                       : c.path.find("FAKE") != std::string::npos  ? "fake.bmp"
                                                                   : "Wall.bmp";
    EXPECT_NE(e.description.find((dir / real).string()), std::string::npos) << e.description;
    EXPECT_EQ(e.description.find('\\'), std::string::npos) << e.description;
  }
}

// A FIFO would block the open for good and /dev/zero would read until memory runs out: both are
// refused at once. A writer opens the FIFO after a while so that a blocked open cannot hang the
// test run; it would then read an empty file and fail differently.
TEST_F(BitmapFiles, FilesThatAreNotPlainFilesAreRefused) {
  const std::string fifo = (dir / "fifo.bmp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.bmp");
  support::FifoUnblocker unblock(fifo);
  for (const std::string& path : {fifo, (dir / "zero.bmp").string()}) {
    SCOPED_TRACE(path);
    auto e = ErrorOf([&] { Surface::FromBitmapFile(path, 4, 4); });
    EXPECT_EQ(e.number, platform::kErrPathAccess);
    EXPECT_NE(e.description.find("Not a regular file: " + path), std::string::npos)
        << e.description;
  }
}

}  // namespace
