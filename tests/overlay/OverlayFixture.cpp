// The overlays' test bench.
#include "OverlayFixture.h"

#include <fstream>
#include <vector>

#include "overlay/KeyNames.h"
#include "platform/rm/Frame.h"
#include "support/Bitmaps.h"
#include "world/WorldContext.h"
#include "world/gMap.h"

namespace testfix {

namespace fs = std::filesystem;
using support::WriteBitmap;

const platform::Font& HostFont() {
  static platform::Font font("Comic Sans MS", 8.25);
  return font;
}

overlay::OverlayScreen Screen(int width, int height) {
  return overlay::OverlayScreen{width, height, HostFont().TextHeight("A"), 0, &HostFont()};
}

int Keyboard::CodeOf(char c) {
  static const std::array<char, 256> names = overlay::BuildKeyNames();
  for (int i = 0; i < 256; ++i)
    if (names[static_cast<size_t>(i)] == c) return i;
  return 0;
}

std::unique_ptr<platform::Surface> BackBuffer(int width, int height) {
  auto s = std::make_unique<platform::Surface>(width, height);
  s->SetFont(&HostFont());
  s->SetForeColor(0xFFFFFF);
  return s;
}

::testing::AssertionResult SamePixels(const platform::Surface& a, const platform::Surface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y))
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): " << std::hex << a.GetPixel(x, y)
               << " vs " << b.GetPixel(x, y);
  return ::testing::AssertionSuccess();
}

TestWorld::TestWorld()
    : scene(rm::Frame::Create()),
      owned([this] {
        world::WorldContext context;
        context.FR_Scene = scene;
        return std::make_unique<world::gMap>(context);
      }()),
      map(*owned) {}

TestWorld::~TestWorld() {
  map.UnloadObject();
  owned.reset();
}

void TestWorld::Load() { map.LoadObject(); }

namespace {
// A short silent 8-bit mono wave.
void WriteWave(const fs::path& path) {
  const uint32_t rate = 8000, frames = 400;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  f.write("data", 4);
  u32(frames);
  f << std::string(frames, '\x80');
}

void Plain(const fs::path& path, int w, int h, uint32_t colour) {
  WriteBitmap(path.string(), w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
}
}  // namespace

DataFolder::DataFolder() {
  const fs::path screen = root / "Textures" / "Screen";
  fs::create_directories(screen);
  fs::create_directories(root / "sounds");
  // The panel: its colour with a keyed hole in the top-left corner (4 x 4 of 8 x 8).
  std::vector<uint32_t> panel(64, kPanel);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) panel[static_cast<size_t>(y) * 8 + x] = kKey;
  WriteBitmap((screen / "console.bmp").string(), 8, 8, panel);
  Plain(screen / "bgwhite.bmp", 4, 4, kBackground);
  // The pointer: green with a keyed right half.
  std::vector<uint32_t> pointer(11 * 19, kPointer);
  for (int y = 0; y < 19; ++y)
    for (int x = 6; x < 11; ++x) pointer[static_cast<size_t>(y) * 11 + x] = kKey;
  WriteBitmap((screen / "mouse.bmp").string(), 11, 19, pointer);
  for (const char* name : {"play", "exit", "easy", "hard"}) {
    Plain(screen / (std::string(name) + "1.bmp"), 230, 33, kHover);
    Plain(screen / (std::string(name) + "2.bmp"), 230, 33, kNormal);
  }
  WriteWave(root / "sounds" / "halt.wav");
  WriteWave(root / "sounds" / "rollout.wav");
}

}  // namespace testfix
