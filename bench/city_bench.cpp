// Frames per second of the shipped city at 1280x1024, offscreen, along a fixed camera path: the
// renderer drawing everything, leaving out what cannot be seen, and also laying depth first;
// beside a bare GL loop that replays the draws the renderer made for each place of the path.
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Timer.h"
#include "platform/gl/GlRenderer.h"
#include "platform/gl/GpuTexture.h"
#include "platform/gl/RenderTarget.h"
#include "platform/gl/ShaderProgram.h"
#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Viewport.h"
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

struct City {
  support::GlContext context;
  world::WorldContext world;
  std::unique_ptr<gl::RenderTarget> target;
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<rm::Device> device;
  std::unique_ptr<world::gMap> map;
  std::shared_ptr<rm::Viewport> viewport;
  std::vector<Pose> path = Path();

  City() {
    if (!context.Error().empty()) {
      std::fprintf(stderr, "no GL context: %s\n", context.Error().c_str());
      return;
    }
    // As the display set-up leaves the scene, then the shipped map and its world block.
    world.DataPath = QM_SHIPPED_DATA;
    world.FR_Cache = rm::Frame::Create();
    world.FR_Scene = rm::Frame::Create();
    world.FR_Scene->SetSceneBackground(rm::CreateColorRGB(0, 0, 0));
    world.FR_Scene->SetSceneFogEnable(true);
    target = std::make_unique<gl::RenderTarget>(kWidth, kHeight);
    renderer = std::make_shared<gl::GlRenderer>();
    device = rm::Device::Create(kWidth, kHeight);
    device->SetBackend(renderer);
    device->SetQuality(rm::kQualityGouraud);
    device->SetRenderMode(3);
    device->SetTextureQuality(5);
    device->SetDither(true);
    map = std::make_unique<world::gMap>(world);
    const modMeshFile::MapView view =
        modMeshFile::LoadMapFile(*map, world.DataPath + "\\Objects\\Worlds\\city.px", false);
    map->LoadObject();
    viewport =
        rm::Viewport::Create(device, map->CameraBrush()->Direct3DFrame(), 0, 0, kWidth, kHeight);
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
    viewport->Clear(rm::Viewport::kClearAll, world.FR_Scene.get());
    viewport->Render(*world.FR_Scene);
  }
};

City& TheCity() {
  static City city;
  return city;
}

// 0: everything drawn; 1: what cannot be seen left out; 2: and a depth-only pass first.
void BM_CityRenderer(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.renderer->SetCulling(state.range(0) > 0);
  c.renderer->SetDepthPrepass(state.range(0) > 1);
  c.target->Bind();
  size_t i = 0, draws = 0, triangles = 0;
  for (auto _ : state) {
    c.Frame(i++);
    glFinish();
    draws += c.renderer->LastStats().drawCalls;
    triangles += c.renderer->LastStats().triangles;
  }
  c.renderer->SetCulling(true);
  c.renderer->SetDepthPrepass(true);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] =
      static_cast<double>(draws) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["triangles"] = static_cast<double>(triangles) /
                                static_cast<double>(std::max<int64_t>(state.iterations(), 1));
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
  const rm::Color bg = c.world.FR_Scene->GetSceneBackground();
  glClearColor(rm::ColorRed(bg), rm::ColorGreen(bg), rm::ColorBlue(bg), 1);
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
void BM_CityPlace(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.target->Bind();
  const Pose pose = state.range(0) == 0 ? Pose{0, 100, 0, 0} : Pose{-9000, 100, -10300, 0};
  for (auto _ : state) {
    c.Frame(pose);
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What one screen-filling layer of the city's kind costs at least: a clear, then one quad whose
// every pixel takes a trilinear lookup (texels about two mipmap levels down), a colour and fog,
// with (1) or without (0) the depth test and write of the colour pass. No scene can be drawn in
// less than its visible pixels, each at least once, take.
void BM_FloorOneLayer(benchmark::State& state) {
  City& c = TheCity();
  if (!c.Ok()) {
    state.SkipWithError("no GL context or no city");
    return;
  }
  c.target->Bind();
  rm::Image image;
  image.width = image.height = 128;
  for (int i = 0; i < 128 * 128; ++i)
    image.argb.push_back(0xFF000000u | ((i * 2654435761u) >> 8 & 0x00FFFFFFu));
  gl::GpuTexture texture(image);
  texture.SetQuality(5);
  gl::ShaderProgram program(R"(#version 330 core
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
void main() { result = vec4(mix(vec3(0.0), colour.rgb * texture(picture, uv).rgb, fog), colour.a); })");
  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  program.Use();
  glUniform1i(program.Uniform("picture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.Id());
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (state.range(0)) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  auto frame = [] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
  };
  frame();  // the driver compiles for this state before the timing
  for (auto _ : state) frame();
  glBindVertexArray(0);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glUseProgram(0);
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
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_CityBareGl)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
