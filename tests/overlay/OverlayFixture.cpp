// The overlays' test bench.
#include "OverlayFixture.h"

#include <fstream>
#include <vector>

#include "overlay/KeyNames.h"
#include "platform/scene/Frame.h"
#include "support/Bitmaps.h"
#include "support/Waves.h"
#include "world/WorldContext.h"
#include "world/gMap.h"

namespace testfix {

namespace fs = std::filesystem;
using support::WriteBitmap;

// Builds what the overlay tests share: one font, blank surfaces, an empty world and a folder of
// small pictures and sounds. The font is a function-local static, so the pointers to it in screens
// and surfaces stay valid between tests. The pictures are flat colours, so a single pixel tells
// which one was drawn.
const platform::Font& HostFont() {
  static platform::Font font("Comic Sans MS", 8.25);
  return font;
}

overlay::OverlayScreen Screen(int width, int height) {
  return overlay::OverlayScreen{width, height, HostFont().TextHeight("A"), 0, &HostFont()};
}

int Keyboard::CodeOf(char c) {
  static const std::array<char, 256> names = overlay::BuildKeyNames();
  // Scans upwards and returns the lowest code, which prefers the main keys to the keypad: '-' is
  // on 12 and 74 and gives 12, '1' is on 2 and 79 and gives 2.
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
  // Sizes are compared first, because the loops below use a's bounds to read b as well.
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

// Members are initialised in the order the class declares them: the lambda needs scene already
// made, and map binds to the object owned holds.
TestWorld::TestWorld()
    : scene(scene::Frame::Create()),
      owned([this] {
        world::WorldContext context;
        context.FR_Scene = scene;
        return std::make_unique<world::gMap>(context);
      }()),
      map(*owned) {}

TestWorld::~TestWorld() {
  // Unloading comes first because map refers to the object that reset destroys; it also runs when
  // Load was never called.
  map.UnloadObject();
  owned.reset();
}

void TestWorld::Load() { map.LoadObject(); }

namespace {

void Plain(const fs::path& path, int w, int h, uint32_t colour) {
  WriteBitmap(path.string(), w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
}
}  // namespace

DataFolder::DataFolder() {
  const fs::path screen = root / "Textures" / "Screen";
  // The writers below need both folders to exist.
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
    // Suffix 1 is the picture under the pointer, 2 the one at rest; 230 x 33 matches the button
    // size the hit tests expect.
    Plain(screen / (std::string(name) + "1.bmp"), 230, 33, kHover);
    Plain(screen / (std::string(name) + "2.bmp"), 230, 33, kNormal);
  }
  support::WriteSilentWave8(root / "sounds" / "halt.wav", 50);
  support::WriteSilentWave8(root / "sounds" / "rollout.wav", 50);
}

}  // namespace testfix
