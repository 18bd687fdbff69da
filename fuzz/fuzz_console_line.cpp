// Feeds arbitrary bytes to the console: each line of the input is run as a command, then every byte
// is pressed as a key (so the line editor, Tab, history and Enter see them too). Whatever comes in,
// the console answers and its limits hold.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "overlay/gCommands.h"
#include "overlay/gConsole.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/system/EventPump.h"
#include "rules/Round.h"
#include "world/Vector.h"
#include "world/WorldContext.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// The camera brush stands where the last reply said, on the ground, inside the field.
void CheckWarp(const overlay::gConsole& console, world::gMap& map, int32_t box) {
  if (console.Messages().empty() || console.Messages().back().rfind("Warping to (", 0) != 0) return;
  world::Vector at{};
  map.CameraBrush()->GetPosition(at, false);
  Require(at.y == 0);
  Require(-box < at.x && at.x < box);
  Require(-box < at.z && at.z < box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A scene of its own each time: a world leaves its frame under the scene root.
  world::WorldContext context;
  context.FR_Scene = scene::Frame::Create();
  world::gMap map(context);
  map.LoadObject();  // the camera brush gets its frame, so a warp moves it
  store::SettingsRecord settings;
  if (auto state = rules::FromStoredNumber(size > 0 ? data[0] % 4 : 0))
    settings.Round.Set(*state, rules::At(1'750'000'000));
  settings.SoundEnabled = true;
  settings.BoxSize = size > 0 && (data[0] & 4) ? 2000000 : 150000;
  std::shared_ptr<scene::Device> device = scene::Device::Create(64, 64);
  overlay::OverlayScreen screen{640, 480, 12, 0, nullptr};
  overlay::gConsole console(screen);
  overlay::gCommands commands(
      console, settings, map, device, [](const std::string&) {}, [] {});
  console.SetCommandLine(&commands);

  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    commands.Process(text.substr(start, end - start));
    CheckWarp(console, map, settings.BoxSize);
    Require(console.Messages().size() <= overlay::gConsole::kMaxMessages);
    start = end + 1;
  }

  std::array<uint8_t, 256> keys{};
  for (size_t i = 0; i < size; ++i) {
    keys[data[i]] = 0x80;
    // Odd positions keep the key held for one more frame, so Shift and held keys mix in.
    if (i % 2 == 0) {
      console.KeyboardState(keys);
      keys.fill(0);
    }
    console.KeyboardState(keys);
    Require(console.InputLine().size() <= overlay::gConsole::kMaxLineLength);
    Require(console.CursorPos() >= 0 &&
            static_cast<size_t>(console.CursorPos()) <= console.InputLine().size());
    Require(console.History().size() <= overlay::gConsole::kMaxHistory);
    Require(console.Messages().size() <= overlay::gConsole::kMaxMessages);
    CheckWarp(console, map, settings.BoxSize);
  }
  map.UnloadObject();
  return 0;
}
