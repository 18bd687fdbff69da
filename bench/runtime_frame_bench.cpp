// CPU time of the 3D game's per-frame input work: one input read with the round checks, and one
// tick of the movement timer advancing the camera brush. No drawing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Random.h"
#include "platform/system/Timer.h"
#include "runtime/gCamera.h"
#include "runtime/gControls.h"
#include "runtime/gPlayer.h"
#include "sound/gSound.h"
#include "world/gBrush.h"
#include "world/gMotion.h"

namespace {

// E held with the mouse moving and a ride-out running: every branch of a busy frame.
class BusyInput : public runtime::InputDevices {
 public:
  void ReadKeyboard(runtime::KeyState& state) override {
    state.fill(0);
    state[runtime::gControls::kE] = 0x80;
    state[runtime::gControls::kS] = 0x80;
  }
  platform::MouseState ReadMouse() override {
    platform::MouseState m;
    m.x = 3;
    m.y = -2;
    return m;
  }
};

class NoOverlays : public runtime::Overlays {
 public:
  bool MenuVisible() override { return false; }
  void ToggleMenu() override {}
  void MenuKeyboardState(const runtime::KeyState&) override {}
  void MenuClick() override {}
  bool ConsoleVisible() override { return false; }
  void ToggleConsole() override {}
  void ConsoleKeyboardState(const runtime::KeyState&) override {}
  void AddMessage(const std::string&) override {}
  void Process(const std::string&) override {}
  void FadeMessage(const std::string&) override {}
};

class Body : public runtime::CameraBody {
 public:
  world::gBrush* brush = nullptr;
  runtime::gPlayer* player = nullptr;
  world::gBrush* Brush() override { return brush; }
  runtime::gPlayer* Player() override { return player; }
};

void BM_FrameInputAndTick(benchmark::State& state) {
  // Sound off: the craft's effects cost nothing here and need no files.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  bool soundEnabled = false;
  sound::gSound sound(soundEnabled);
  soundEnabled = false;
  int32_t mouseSensitivity = 3;
  float viewDistance = 6000;
  store::SettingsStore settings;  // never opened: nothing stored
  store::SettingsRecord& record = settings.Record;
  record.BoxSize = 2000000;
  record.ScreenWidth = 640;
  record.ScreenHeight = 480;
  platform::SystemClock clock;
  platform::Random random(7);
  record.Round.StartRideOut(rules::At(clock.Now()));

  auto root = scene::Frame::Create();
  auto brush = std::make_shared<world::gBrush>(nullptr);
  brush->MapBrush = false;
  brush->CameraView = true;
  brush->Motion->Moveable = true;
  brush->LoadObject(root);
  auto player =
      std::make_shared<runtime::gPlayer>(sound, std::filesystem::temp_directory_path().string());
  brush->Player = player;
  Body body;
  body.brush = brush.get();
  body.player = player.get();
  auto device = scene::Device::Create(640, 480);
  std::shared_ptr<scene::Viewport> viewport;
  runtime::gCamera camera(mouseSensitivity, viewDistance, device, viewport, body);
  camera.LoadObject(brush->Direct3DFrame());
  player->LoadObject(brush->Direct3DFrame());
  camera.Enabled = true;
  BusyInput input;
  NoOverlays overlays;
  runtime::gControls controls(input, camera, body, overlays, settings, clock, random);
  // The movement timer as the host window has it: the pump runs its tick when due.
  platform::EventPump pump;
  platform::Timer nRealTime(
      pump, [&] { brush->AdvanceBrush(); }, 1, true);
  int64_t now = pump.SteadyNowMs();

  for (auto _ : state) {
    now += 16;  // one timer period a frame
    pump.ServiceTimers(now);
    controls.ReadInput();
    benchmark::DoNotOptimize(brush->Motion->Velocity());
  }
}
BENCHMARK(BM_FrameInputAndTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
