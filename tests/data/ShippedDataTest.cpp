// The shipped Data folder: every sound and screen image the 3D game loads is there, in the format
// and size it expects, and loads through the game's own loaders from the paths the game uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/pictures/Surface.h"
#include "sound/gSound.h"
#include "world/modTextureCache.h"

namespace {

// The root takes no separator of its own: each name joined to it starts with a backslash or slash,
// as in kData plus "\\sounds\\halt.wav".
const std::string kData = QM_SHIPPED_DATA;

// A file that cannot be opened comes back as an empty vector, not as an error, so callers must
// check the size before they index into it.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number by starting at its highest byte and shifting down to the lowest:
// the bytes 0x22, 0x56 give 0x5622, which is 22050. At most four bytes fit the result, and at()
// throws if the field runs past the end of the file.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}

// The fields of a RIFF wave's "fmt " chunk and the size of its "data" chunk; `problem` says what
// is wrong with the file's layout, empty when nothing.
struct WaveInfo {
  uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0,
           dataBytes = 0;
  std::string problem;
};

// Walks the chunks in whatever order they come and skips the ones it does not know. A wrong layout
// is told through `problem`, so a caller must look at that first: the number fields may still be
// zero.
WaveInfo ReadWaveInfo(const std::string& path) {
  WaveInfo w;
  std::vector<uint8_t> b = ReadFile(path);
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    w.problem = "not a RIFF WAVE file";
    return w;
  }
  // The size stored in the header leaves out the first eight bytes, "RIFF" and the size itself.
  // The walk goes on after a mismatch, and a later problem replaces this one.
  if (Le(b, 4, 4) + 8 != b.size()) w.problem = "RIFF size does not match the file";
  bool fmt = false, data = false;
  // Chunks start after the 12-byte header. The condition keeps the four-letter id and the
  // four-byte size readable; fewer than eight bytes left over end the walk.
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + at, b.begin() + at + 4);
    uint32_t size = Le(b, at + 4, 4);
    // Checked before any field is read, so that a damaged size can neither send the reads below
    // out of the file nor pass as the length of the sound.
    if (at + 8 + size > b.size()) {
      w.problem = "chunk " + id + " runs past the end";
      return w;
    }
    // The fields lie from 8 to 23 bytes after the chunk's start, hence the 16 bytes asked for. A
    // shorter chunk is passed over and ends up reported as missing.
    if (id == "fmt " && size >= 16) {
      fmt = true;
      w.format = Le(b, at + 8, 2);
      w.channels = Le(b, at + 10, 2);
      w.rate = Le(b, at + 12, 4);
      w.byteRate = Le(b, at + 16, 4);
      w.blockAlign = Le(b, at + 20, 2);
      w.bits = Le(b, at + 22, 2);
    } else if (id == "data") {
      data = true;
      w.dataBytes = size;
    }
    // Chunks are padded to an even length and the padding is not counted in their size: a size of
    // 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  if (!fmt || !data) w.problem = "no fmt or no data chunk";
  return w;
}

// The effects, as the game names them under DataPath.
const char* const kSounds[] = {"\\sounds\\halt.wav",  "\\sounds\\rollout.wav",
                               "\\sounds\\bang.wav",  "\\sounds\\juice.wav",
                               "\\sounds\\smack.wav", "\\sounds\\boom.wav"};

// The standard file stream does not turn backslashes into folders on Linux, so the raw reads need
// this. The argument is a copy, so the game's own name stays as it is.
std::string OnDisk(std::string gamePath) {
  for (char& c : gamePath) {
    if (c == '\\') c = '/';
  }
  return kData + gamePath;
}

TEST(ShippedSounds, EverySoundIsShortSixteenBitStereoPcmAt22050Hz) {
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    WaveInfo w = ReadWaveInfo(OnDisk(name));
    // Stops this test at a broken file, since its fields would only add misleading failures.
    ASSERT_EQ(w.problem, "");
    EXPECT_EQ(w.format, 1u);  // PCM
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.blockAlign, 4u);
    // 22050 frames a second of 4 bytes each, two channels of two bytes, make 88200.
    EXPECT_EQ(w.byteRate, 88200u);
    // Whole frames, at least a twentieth of a second and at most two seconds: effects, not music.
    EXPECT_EQ(w.dataBytes % 4, 0u);
    // In bytes the range is 4410 to 176400.
    EXPECT_GE(w.dataBytes, 88200u / 20);
    EXPECT_LE(w.dataBytes, 2 * 88200u);
  }
}

TEST(ShippedSounds, EverySoundLoadsFromItsGamePathAndPlays) {
  bool enabled = true;
  sound::gSound sounds(enabled);
  ASSERT_TRUE(enabled) << "no sound device (the dummy driver should give one)";
  int32_t expected = 0;
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    // Waves are numbered from 1 in the order they are created, so the sixth sound must get 6. The
    // number is raised inside the comparison and used below to play and stop the same wave, which
    // is why a mismatch ends the test.
    ASSERT_EQ(sounds.CreateWave(kData + name), ++expected);
    sounds.PlayWave(expected);
    EXPECT_TRUE(sounds.Wave(expected)->IsPlaying());
    sounds.StopWave(expected);
  }
}

// The screen images as the console and the menu name them (both spellings of the folder), with
// the size each is loaded at on the default 1024 x 768 display, which is also the file's own size.
struct Screen {
  const char* folder;  // as the game spells it
  const char* file;
  int width, height;
};
const char* const kConsoleFolder = "\\Textures\\Screen\\";
const char* const kMenuFolder = "\\textures\\Screen\\";
const Screen kScreens[] = {
    {kConsoleFolder, "console.bmp", 1024, 300}, {kMenuFolder, "bgwhite.bmp", 1024, 768},
    {kMenuFolder, "play1.bmp", 230, 33},        {kMenuFolder, "play2.bmp", 230, 33},
    {kMenuFolder, "exit1.bmp", 230, 33},        {kMenuFolder, "exit2.bmp", 230, 33},
    {kMenuFolder, "easy1.bmp", 230, 33},        {kMenuFolder, "easy2.bmp", 230, 33},
    {kMenuFolder, "hard1.bmp", 230, 33},        {kMenuFolder, "hard2.bmp", 230, 33},
    {kMenuFolder, "mouse.bmp", 11, 19},
};

// GoogleTest finds this by the type's namespace and prints the image's path when a case fails, in
// place of the raw bytes of the struct.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.folder << s.file; }

class ShippedScreens : public ::testing::TestWithParam<Screen> {};

TEST_P(ShippedScreens, IsAnUncompressed24BitBitmapOfItsSizeAndLoads) {
  const Screen& s = GetParam();
  const std::string gamePath = kData + s.folder + s.file;
  // The raw read uses the folder's spelling on disk, while gamePath keeps the backslashes and, for
  // the menu, the small t. The loaders below therefore have to resolve the game's spelling
  // themselves.
  std::vector<uint8_t> b = ReadFile(kData + "/Textures/Screen/" + s.file);
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed offsets read
  // below are in range.
  ASSERT_GE(b.size(), 54u) << s.file << " is missing or too short";
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le(b, 28, 2), 24u);  // bits per pixel
  EXPECT_EQ(Le(b, 30, 4), 0u);   // no compression
  int32_t w = 0, h = 0;
  modTextureCache::ReadBitmapSize(gamePath, w, h);
  EXPECT_EQ(w, s.width);
  EXPECT_EQ(h, s.height);
  auto surface = modTextureCache::LoadSurface(gamePath, static_cast<float>(s.width),
                                              static_cast<float>(s.height));
  EXPECT_EQ(surface->Width(), s.width);
  EXPECT_EQ(surface->Height(), s.height);
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           // GoogleTest allows only letters, digits and underscores in a case
                           // name, so "play1.bmp" becomes "play1". Two images with the same stem
                           // would clash.
                           std::string file = p.param.file;
                           return file.substr(0, file.find('.'));
                         });

// The top byte is masked off on both sides, so only the colour decides whether a pixel counts as a
// hole.
bool Keyed(const platform::Surface& s, int x, int y) {
  return (s.GetPixel(x, y) & 0x00FFFFFFu) == (s.ColorKey() & 0x00FFFFFFu);
}

TEST(ShippedScreenFolder, BothSpellingsOfTheFolderReachTheSameImage) {
  for (const char* name : {"console.bmp", "play1.bmp"}) {
    SCOPED_TRACE(name);
    // Both loads ask for the same 64 by 16 size, so the pixel buffers can be compared whole.
    auto lower = modTextureCache::LoadSurface(kData + "\\textures\\Screen\\" + name, 64, 16);
    auto upper = modTextureCache::LoadSurface(kData + "\\Textures\\Screen\\" + name, 64, 16);
    EXPECT_EQ(lower->Pixels(), upper->Pixels());
  }
}

TEST(ShippedScreenKeys, PointerAndButtonCornersAreHolesTheirMiddlesAreNot) {
  auto pointer = modTextureCache::LoadSurface(kData + "\\textures\\Screen\\mouse.bmp", 11, 19);
  EXPECT_FALSE(Keyed(*pointer, 0, 0)) << "the hot spot must be drawn";
  EXPECT_FALSE(Keyed(*pointer, 3, 6));
  EXPECT_TRUE(Keyed(*pointer, 10, 0));
  EXPECT_TRUE(Keyed(*pointer, 0, 18));
  for (const char* name : {"play", "exit", "easy", "hard"}) {
    SCOPED_TRACE(name);
    for (const char* which : {"1", "2"}) {
      auto button = modTextureCache::LoadSurface(
          kData + "\\textures\\Screen\\" + name + which + ".bmp", 230, 33);
      // 229 and 32 are the last column and row of a 230 by 33 button. The points after these lie
      // on or next to the middle of each edge, so a key colour that spread beyond the corners
      // would show.
      for (auto [x, y] : {std::pair{0, 0}, {229, 0}, {0, 32}, {229, 32}})
        EXPECT_TRUE(Keyed(*button, x, y));
      for (auto [x, y] : {std::pair{115, 1}, {1, 16}, {228, 16}, {115, 31}})
        EXPECT_FALSE(Keyed(*button, x, y));
    }
  }
}

TEST(ShippedScreenKeys, ConsoleAndBackgroundHaveNoHoles) {
  for (auto [name, w, h] : {std::tuple{"\\Textures\\Screen\\console.bmp", 1024, 300},
                            {"\\textures\\Screen\\bgwhite.bmp", 1024, 768}}) {
    SCOPED_TRACE(name);
    auto s =
        modTextureCache::LoadSurface(kData + name, static_cast<float>(w), static_cast<float>(h));
    int holes = 0;
    for (int y = 0; y < h; ++y) {
      // A bool adds as 0 or 1, so one assertion per image reports the number of holes and not a
      // failure for each pixel.
      for (int x = 0; x < w; ++x) holes += Keyed(*s, x, y);
    }
    EXPECT_EQ(holes, 0);
  }
}

TEST(ShippedScreenButtons, HoverImageDiffersFromTheNormalOne) {
  for (const char* name : {"play", "exit", "easy", "hard"}) {
    SCOPED_TRACE(name);
    std::string base = kData + "\\textures\\Screen\\" + name;
    // In these file names 1 is the hover image and 2 the normal one.
    auto hover = modTextureCache::LoadSurface(base + "1.bmp", 230, 33);
    auto normal = modTextureCache::LoadSurface(base + "2.bmp", 230, 33);
    EXPECT_NE(hover->Pixels(), normal->Pixels());
  }
}

}  // namespace
