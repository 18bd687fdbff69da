// Frames per second of the shipped city at 1280x1024, offscreen, along a fixed camera path: the
// renderer drawing everything, leaving out what cannot be seen, and also laying depth first;
// beside a bare GL loop that replays the draws the renderer made for each place of the path.
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/GpuTexture.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/renderer/ScreenQuad.h"
#include "platform/renderer/ShaderProgram.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/Timer.h"
#include "support/GameDevice.h"
#include "support/GlContext.h"
#include "world/WorldContext.h"
#include "world/gBrush.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

struct Pose {
  float x, y, z, turn;  // place and heading about y (radians, 0 looks along +z)
};

// From the start at the origin down the avenue, round the centre, out to the park corner and
// back: 120 places, at the eye height of the craft's chase view.
std::vector<Pose> Path() {
  std::vector<Pose> path;
  for (int i = 0; i < 40; ++i) path.push_back({0, 100, 150.0f * i, 0});
  for (int i = 0; i < 40; ++i) {
    const float a = 6.2832f * i / 40;
    path.push_back({6000 * std::sin(a), 100, 6000 * std::cos(a), a + 1.5708f});
  }
  for (int i = 0; i < 40; ++i)
    path.push_back({-9000.0f * i / 39, 100, -10300.0f * i / 39, 0.7f + 0.1f * i});
  return path;
}

// Wall and process CPU time (every thread: llvmpipe's too) in seconds.
struct Clocks {
  double wall = 0, cpu = 0;
  static Clocks Now() {
    timespec w{}, p{};
    clock_gettime(CLOCK_MONOTONIC, &w);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p);
    return {static_cast<double>(w.tv_sec) + 1e-9 * static_cast<double>(w.tv_nsec),
            static_cast<double>(p.tv_sec) + 1e-9 * static_cast<double>(p.tv_nsec)};
  }
  Clocks operator-(const Clocks& o) const { return {wall - o.wall, cpu - o.cpu}; }
  Clocks& operator+=(const Clocks& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

struct City {
  support::GlContext context;
  world::WorldContext world;
  std::unique_ptr<gl::RenderTarget> target;
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<scene::Device> device;
  std::unique_ptr<world::gMap> map;
  std::shared_ptr<scene::Viewport> viewport;
  std::vector<Pose> path = Path();

  City() {
    if (!context.Error().empty()) {
      std::fprintf(stderr, "no GL context: %s\n", context.Error().c_str());
      return;
    }
    // As the display set-up leaves the scene, then the shipped map and its world block.
    world.DataPath = QM_SHIPPED_DATA;
    world.FR_Cache = scene::Frame::Create();
    world.FR_Scene = scene::Frame::Create();
    world.FR_Scene->SetSceneBackground(scene::CreateColorRGB(0, 0, 0));
    world.FR_Scene->SetSceneFogEnable(true);
    target = std::make_unique<gl::RenderTarget>(kWidth, kHeight);
    renderer = std::make_shared<gl::GlRenderer>();
    device = support::GameDevice(kWidth, kHeight, renderer);
    map = std::make_unique<world::gMap>(world);
    const modMeshFile::MapView view =
        modMeshFile::LoadMapFile(*map, world.DataPath + "\\Objects\\Worlds\\city.px", false);
    map->LoadObject();
    viewport =
        scene::Viewport::Create(device, map->CameraBrush()->Direct3DFrame(), 0, 0, kWidth, kHeight);
    viewport->SetBack(view.ViewDistance);
    target->Bind();
    Frame(0);  // uploads, and lets the driver compile its shaders
    glFinish();
  }
  bool Ok() const { return map != nullptr; }
  // The frame at place `i` of the path.
  void Frame(size_t i) { Frame(path[i % path.size()]); }
  void Frame(const Pose& p) {
    auto frame = map->CameraBrush()->Direct3DFrame();
    frame->SetPosition(nullptr, p.x, p.y, p.z);
    frame->SetOrientation(nullptr, {std::sin(p.turn), 0, std::cos(p.turn)}, {0, 1, 0});
    viewport->Clear(scene::Viewport::kClearAll, world.FR_Scene.get());
    viewport->Render(*world.FR_Scene);
  }
};

City& TheCity() {
  static City city;
  return city;
}

// What one screen-filling layer of the city's kind costs at least: a clear, then one quad whose
// every pixel takes a trilinear lookup (texels about two mipmap levels down), a colour and fog,
// with or without the depth test and write of the colour pass. No scene can be drawn in less than
// its visible pixels, each at least once, take.
class FloorLayer {
 public:
  explicit FloorLayer(bool depth)
      : depth_(depth),
        texture_(Picture()),
        program_(R"(#version 330 core
layout(location = 0) in vec2 corner;
out vec2 uv;
out float fog;
out vec4 colour;
void main() {
  uv = corner * 20.0;
  fog = 0.5 + 0.4 * corner.y;
  colour = vec4(0.8, 0.8, 0.9, 1.0);
  gl_Position = vec4(corner, 0.5, 1.0);
})",
                 R"(#version 330 core
in vec2 uv;
in float fog;
in vec4 colour;
uniform sampler2D picture;
out vec4 result;
void main() { result = vec4(mix(vec3(0.0), colour.rgb * texture(picture, uv).rgb, fog), colour.a); })") {
    texture_.SetQuality(5);
    Frame();  // the driver compiles for this state before any timing
  }

  // One frame of the layer, finished; the state it needs is set each time, as the city's
  // frames between change it.
  void Frame() {
    program_.Use();
    glUniform1i(program_.Uniform("picture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_.Id());
    quad_.Bind();
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (depth_) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::ScreenQuad::Draw();
    glFinish();
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
  }

 private:
  static scene::Image Picture() {
    scene::Image image;
    image.width = image.height = 128;
    for (int i = 0; i < 128 * 128; ++i)
      image.argb.push_back(0xFF000000u | ((i * 2654435761u) >> 8 & 0x00FFFFFFu));
    return image;
  }
  bool depth_;
  gl::GpuTexture texture_;
  gl::ShaderProgram program_;
  gl::ScreenQuad quad_;
};

// First argument, 0: everything drawn; 1: what lies outside the view left out; 2: and what is
// hidden behind nearer solid polygons. Second: the depth-only pass never (0), always (1), or
// where it pays (2, the game's choice).
void BM_CityRenderer(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  using Prepass = gl::GlRenderer::Prepass;
  const Prepass prepass[] = {Prepass::kNever, Prepass::kAlways, Prepass::kWherePays};
  c.renderer->SetCulling(state.range(0) > 0);
  c.renderer->SetOcclusion(state.range(0) > 1);
  c.renderer->SetDepthPrepass(prepass[state.range(1)]);
  c.target->Bind();
  size_t i = 0, draws = 0, triangles = 0, hidden = 0;
  for (auto _ : state) {
    c.Frame(i++);
    glFinish();
    draws += c.renderer->LastStats().drawCalls;
    triangles += c.renderer->LastStats().triangles;
    hidden += c.renderer->LastStats().batchesHidden;
  }
  c.renderer->SetCulling(true);
  c.renderer->SetOcclusion(true);
  c.renderer->SetDepthPrepass(Prepass::kWherePays);
  const auto perFrame = [&state](size_t n) {
    return static_cast<double>(n) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  };
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = perFrame(draws);
  state.counters["triangles"] = perFrame(triangles);
  state.counters["hidden"] = perFrame(hidden);
}

// The same visible buffers, drawn with nothing but GL calls: what drawing them costs at least.
void BM_CityBareGl(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.target->Bind();
  struct Recorded {
    glm::mat4 view;
    glm::vec3 eye;
    std::vector<gl::GlRenderer::DrawRecord> draws;
  };
  std::vector<Recorded> frames;
  c.renderer->SetRecordDraws(true);
  for (size_t i = 0; i < c.path.size(); ++i) {
    c.Frame(i);
    frames.push_back({gl::GlRenderer::ViewMatrix(*c.viewport),
                      glm::vec3(c.viewport->GetCamera()->GetWorldMatrix()[3]),
                      c.renderer->LastDraws()});
  }
  c.renderer->SetRecordDraws(false);
  gl::ShaderProgram& p = c.renderer->Program();
  const GLint view = p.Uniform("uView"), model = p.Uniform("uModel"),
              normal = p.Uniform("uNormalMat"), eye = p.Uniform("uCameraPos");
  // The renderer's last frame left the program, lights, fog and the GL state as a frame needs.
  const scene::Color bg = c.world.FR_Scene->GetSceneBackground();
  glClearColor(scene::ColorRed(bg), scene::ColorGreen(bg), scene::ColorBlue(bg), 1);
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  p.Use();
  glUniform1i(p.Uniform("uLighting"), 1);
  glUniform1i(p.Uniform("uGouraud"), 1);
  glVertexAttribI4ui(5, ~0u, 0, 0, 0);
  auto draw = [&](const Recorded& f) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(view, 1, GL_FALSE, glm::value_ptr(f.view));
    glUniform3fv(eye, 1, glm::value_ptr(f.eye));
    for (const auto& d : f.draws) {
      glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
      const glm::mat3 nm = glm::inverseTranspose(glm::mat3(d.model));
      glUniformMatrix3fv(normal, 1, GL_FALSE, glm::value_ptr(nm));
      glBindVertexArray(d.vao);
      glBindTexture(GL_TEXTURE_2D, d.texture);
      glDrawElementsBaseVertex(d.primitive, d.count, d.indexType, d.indices, d.baseVertex);
    }
    glFinish();
  };
  draw(frames[0]);  // the driver compiles for this state before the timing
  size_t i = 0;
  for (auto _ : state) {
    draw(frames[i++ % frames.size()]);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One place held: the start at the origin (0) and the park corner (1), each looking along +z.
// Each frame of the place is followed by a frame of the floor layer with the depth test
// (BM_FloorOneLayer/1), so both run taking turns under the same load: `layers` is the place's
// wall time over the layer's, `layers_cpu` the same in the process's CPU time (every thread);
// `submit_ms` is the wall time of the place's frame before glFinish (our work and the driver's
// binning, which llvmpipe's threads wait for).
void BM_CityPlace(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.target->Bind();
  FloorLayer floor(true);
  const Pose pose = state.range(0) == 0 ? Pose{0, 100, 0, 0} : Pose{-9000, 100, -10300, 0};
  Clocks place, layer, submit;
  {
    // What one frame of the place rasterises, in screen layers: the samples that passed the
    // depth test (and were not discarded), and the fragment shader's runs (llvmpipe counts one
    // 4x4 block at a time, however many of its pixels the polygon covers or the depth test lets
    // through).
    GLuint q[2];
    glGenQueries(2, q);
    glBeginQuery(GL_SAMPLES_PASSED, q[0]);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, q[1]);
    c.Frame(pose);
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 passed = 0, shaded = 0;
    glGetQueryObjectui64v(q[0], GL_QUERY_RESULT, &passed);
    glGetQueryObjectui64v(q[1], GL_QUERY_RESULT, &shaded);
    glDeleteQueries(2, q);
    state.counters["passed"] = static_cast<double>(passed) / (kWidth * kHeight);
    state.counters["blocks"] = static_cast<double>(shaded) / (kWidth * kHeight);
  }
  for (auto _ : state) {
    const Clocks t0 = Clocks::Now();
    c.Frame(pose);
    const Clocks tm = Clocks::Now();
    glFinish();
    const Clocks t1 = Clocks::Now();
    submit += tm - t0;
    state.PauseTiming();
    floor.Frame();
    const Clocks t2 = Clocks::Now();
    state.ResumeTiming();
    place += t1 - t0;
    layer += t2 - t1;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["layers"] = place.wall / layer.wall;
  state.counters["layers_cpu"] = place.cpu / layer.cpu;
  state.counters["submit_ms"] = 1000 * submit.wall / static_cast<double>(state.iterations());
  state.counters["layer_ms"] = 1000 * layer.wall / static_cast<double>(state.iterations());
  state.counters["hidden"] = c.renderer->LastStats().batchesHidden;
  state.counters["draws"] = c.renderer->LastStats().drawCalls;
}

// 0: without the depth test; 1: with it.
void BM_FloorOneLayer(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.target->Bind();
  FloorLayer floor(state.range(0) != 0);
  for (auto _ : state) floor.Frame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FloorOneLayer)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_CityPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CityRenderer)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_CityBareGl)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
