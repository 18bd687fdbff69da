// Frames per second for 100,000 textured, lit, fogged triangles at 1024x768, offscreen:
// the scene-graph renderer beside a bare GL loop over the same buffers and shader; then the
// game's whole frame through the display with and without the overlays (HUD, console, menu).
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "overlay/gConsole.h"
#include "overlay/gHud.h"
#include "overlay/gMenu.h"
#include "platform/pictures/Font.h"
#include "platform/pictures/Surface.h"
#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/GlWindow.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/scene/Viewport.h"
#include "platform/system/EventPump.h"
#include "platform/system/Timer.h"
#include "sound/gSound.h"
#include "support/GameDevice.h"
#include "support/GlContext.h"
#include "world/WorldContext.h"
#include "world/gMap.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kColumns = 250, kRows = 200;  // 50,000 quads = 100,000 triangles

// 50,000 textured quads in a wall that fills the view, tilted so that fog runs across it, with
// ambient, directional and point lights. Needs a current GL context.
struct WallScene {
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<scene::Device> device;
  std::shared_ptr<scene::Frame> scene, camera;
  std::shared_ptr<scene::Viewport> viewport;
  std::shared_ptr<scene::MeshBuilder> mesh;

  WallScene() {
    renderer = std::make_shared<gl::GlRenderer>();
    device = support::GameDevice(kWidth, kHeight, renderer);
    scene = scene::Frame::Create();
    scene->SetSceneFogEnable(true);
    scene->SetSceneFogColor(scene::CreateColorRGB(0.5f, 0.5f, 0.6f));
    scene->SetSceneFogParams(1, 60, 0);
    camera = scene::Frame::Create(scene);
    viewport = scene::Viewport::Create(device, camera, 0, 0, kWidth, kHeight);
    viewport->SetBack(3000);

    std::shared_ptr<scene::Texture> textures[4];
    for (int t = 0; t < 4; ++t) {
      scene::Image img{64, 64, std::vector<uint32_t>(64 * 64), true, 0xFF00FF};
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          img.argb[y * 64 + x] = ((x / 8 + y / 8) % 2)
                                     ? 0xFF202020u * (t + 1)
                                     : (t == 3 && x < 4 ? 0xFFFF00FFu : 0xFFE0C080u);
      textures[t] = scene::Texture::Create(img);
    }
    // A wall of quads that fills the view, tilted so that fog runs across it.
    mesh = scene::MeshBuilder::Create();
    const float w = 40.0f / kColumns, h = 30.0f / kRows;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const float x0 = -20 + c * w, y0 = -15 + r * h;
        const float z0 = 25 + x0 * 0.5f, z1 = 25 + (x0 + w) * 0.5f;
        auto f = scene::Face::Create();
        f->AddVertex(x0, y0 + h, z0);
        f->AddVertex(x0 + w, y0 + h, z1);
        f->AddVertex(x0 + w, y0, z1);
        f->AddVertex(x0, y0, z0);
        f->SetTextureCoordinates(0, 0, 0);
        f->SetTextureCoordinates(1, 1, 0);
        f->SetTextureCoordinates(2, 1, 1);
        f->SetTextureCoordinates(3, 0, 1);
        f->SetTexture(textures[(r / 50 + c / 63) % 4]);
        mesh->AddFace(f);
      }
    }
    mesh->SetPerspective(true);
    mesh->Optimize();
    auto frame = scene::Frame::Create(scene);
    frame->AddVisual(mesh);
    auto lights = scene::Frame::Create(scene);
    lights->AddLight(scene::Light::Create(scene::LightType::Ambient, 0.3f, 0.3f, 0.3f));
    auto sun = scene::Frame::Create(scene);
    sun->SetOrientation(nullptr, {0.3f, -0.2f, 1}, {0, 1, 0});
    sun->AddLight(scene::Light::Create(scene::LightType::Directional, 0.6f, 0.6f, 0.5f));
    auto bulb = scene::Frame::Create(scene);
    bulb->SetPosition(nullptr, 0, 0, 15);
    auto point = scene::Light::Create(scene::LightType::Point, 1, 0.8f, 0.6f);
    point->SetLinearAttenuation(0.05f);
    bulb->AddLight(point);
  }
  void Render() {
    viewport->Clear(scene::Viewport::kClearAll, scene.get());
    viewport->Render(*scene);
  }
};

struct World {
  support::GlContext context;
  std::unique_ptr<gl::RenderTarget> target;
  std::unique_ptr<WallScene> wall;

  World() {
    if (!context.Error().empty()) {
      std::fprintf(stderr, "no GL context: %s\n", context.Error().c_str());
      return;
    }
    target = std::make_unique<gl::RenderTarget>(kWidth, kHeight);
    wall = std::make_unique<WallScene>();
    // One frame before timing: uploads the buffers and lets the driver compile its shaders.
    target->Bind();
    wall->Render();
    glFinish();
  }
  bool Ok() const { return wall != nullptr; }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_SceneGraphRenderer(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  w.target->Bind();
  for (auto _ : state) {
    w.wall->Render();
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = w.wall->renderer->LastStats().triangles;
  state.counters["draws"] = w.wall->renderer->LastStats().drawCalls;
}

void BM_RawGlSameBuffers(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  w.target->Bind();
  // One frame through the renderer sets the program's uniforms and uploads the buffers.
  w.wall->viewport->Render(*w.wall->scene);
  gl::GpuMesh& gpu = w.wall->renderer->Upload(w.wall->mesh);
  std::vector<std::pair<GLuint, gl::GpuMesh::Batch>> batches;
  for (const auto& b : gpu.Batches())
    batches.push_back({w.wall->renderer->TextureId(b.texture), b});
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glClearColor(0, 0, 0, 1);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    w.wall->renderer->Program().Use();
    glBindVertexArray(gpu.TriangleVao());
    for (const auto& [tex, b] : batches) {
      glBindTexture(GL_TEXTURE_2D, tex);
      glDrawElementsBaseVertex(GL_TRIANGLES, b.count, gpu.IndexType(), gpu.IndexOffset(b),
                               b.baseVertex);
    }
    glFinish();
  }
  glBindVertexArray(0);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = gpu.TriangleIndexCount() / 3;
}

// The game's frame as the main loop makes it, through the display: the wall rendered into the
// display's frame, the overlays drawn on the back buffer (HUD, menu, console, as the game orders
// them), then the flip that lays the back buffer over the picture and clears it. The argument
// picks the overlays: 0 none (the scene-only frame), 1 HUD, 2 HUD and console with 21
// messages, 3 HUD, menu and console.
struct ScreenWorld {
  std::unique_ptr<platform::GlWindow> display;
  std::unique_ptr<WallScene> wall;
  platform::Font font{"Comic Sans MS", 8.25};
  overlay::OverlayScreen screen;
  platform::EventPump pump;
  platform::Timer fadeTimer{pump};
  bool soundEnabled = false;
  std::unique_ptr<sound::gSound> sound;
  // The values the menu would save; nothing is saved here (no database).
  store::SettingsStore settings;  // never opened: nothing stored
  std::unique_ptr<world::gMap> map;
  int16_t screenX = 0, screenY = 0;
  std::unique_ptr<overlay::gConsole> console;
  std::unique_ptr<overlay::gHud> hud;
  std::unique_ptr<overlay::gMenu> menu;
  std::string error;

  ScreenWorld() {
    try {
      display = std::make_unique<platform::GlWindow>("Direct3D 1st Person Game", kWidth, kHeight);
      display->SetDisplayMode(kWidth, kHeight, false);
    } catch (const std::exception& e) {
      error = e.what();
      return;
    }
    display->Back().SetFont(&font);
    display->Back().SetForeColor(0xFFFFFF);
    wall = std::make_unique<WallScene>();
    screen = overlay::OverlayScreen{kWidth, kHeight, font.TextHeight("A"), 0, &font};
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a silent device, so the effects load as in the game
    sound = std::make_unique<sound::gSound>(soundEnabled);
    console = std::make_unique<overlay::gConsole>(screen);
    console->LoadObject(QM_BENCH_SCREEN_DATA, *sound);
    for (int i = 1; i <= 21; ++i)
      console->AddMessage("Warning!! Invalid Texture Size: brick" + std::to_string(i) +
                          " (a console line of some length)");
    console->ToggleConsole();
    hud = std::make_unique<overlay::gHud>(screen, fadeTimer, [this] {
      // A running clock: the score text changes every second of play, as in a round.
      return "1st 12(s) - 2nd 30(s) " + std::to_string(++frames / 60) + "(s)";
    });
    hud->FadeMessage(
        "Penalty clock started, run from the streets far enough to start the pitch black clock.");
    map = std::make_unique<world::gMap>(world::WorldContext{});
    settings.Record.BoxSize = 150000;
    menu = std::make_unique<overlay::gMenu>(screen, settings, *map, *hud, screenX, screenY, [] {});
    menu->LoadObject(QM_BENCH_SCREEN_DATA, *sound);
    screenX = 500, screenY = 410;  // over a button: its hover image
  }
  void Frame(int overlays) {
    display->BeginScene();
    wall->Render();
    if (overlays >= 1) hud->DrawHud(display->Back());
    if (overlays >= 3) menu->DrawMenu(display->Back());
    if (overlays >= 2) console->DrawConsole(display->Back());
    display->Flip();
    glFinish();
  }
  long frames = 0;
};

ScreenWorld& TheScreen() {
  static ScreenWorld world;
  return world;
}

void BM_GameFrame(benchmark::State& state) {
  ScreenWorld& w = TheScreen();
  if (!w.display) {
    state.SkipWithError(("no display: " + w.error).c_str());
    return;
  }
  const int overlays = static_cast<int>(state.range(0));
  w.Frame(overlays);  // first use: uploads, shader compiles, first text pictures
  for (auto _ : state) w.Frame(overlays);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Only the overlays' own work, without the scene or the flip: drawing on the back buffer, then
// clearing it as the flip does.
void BM_OverlaysOnly(benchmark::State& state) {
  ScreenWorld& w = TheScreen();
  if (!w.display) {
    state.SkipWithError(("no display: " + w.error).c_str());
    return;
  }
  platform::Surface& back = w.display->Back();
  for (auto _ : state) {
    w.hud->DrawHud(back);
    w.menu->DrawMenu(back);
    w.console->DrawConsole(back);
    back.Fill(0);
  }
}

BENCHMARK(BM_SceneGraphRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawGlSameBuffers)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// After the two above: the display's context is made last and stays current.
BENCHMARK(BM_GameFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_OverlaysOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
