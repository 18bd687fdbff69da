// Frames per second for 100,000 textured, lit, fogged triangles at 1024x768, offscreen:
// the scene-graph renderer beside a bare GL loop over the same buffers and shader.
// Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "platform/gl/RenderTarget.h"
#include "platform/rm/Viewport.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kColumns = 250, kRows = 200;  // 50,000 quads = 100,000 triangles

struct World {
  GlContext context;
  std::unique_ptr<gl::RenderTarget> target;
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<rm::Device> device;
  std::shared_ptr<rm::Frame> scene, camera;
  std::shared_ptr<rm::Viewport> viewport;
  std::shared_ptr<rm::MeshBuilder> mesh;

  World() {
    if (!context.Error().empty()) {
      std::fprintf(stderr, "no GL context: %s\n", context.Error().c_str());
      return;
    }
    target = std::make_unique<gl::RenderTarget>(kWidth, kHeight);
    renderer = std::make_shared<gl::GlRenderer>();
    device = rm::Device::Create(kWidth, kHeight);
    device->SetBackend(renderer);
    device->SetQuality(rm::kQualityGouraud);
    device->SetRenderMode(3);
    device->SetTextureQuality(5);
    device->SetDither(true);
    scene = rm::Frame::Create();
    scene->SetSceneFogEnable(true);
    scene->SetSceneFogColor(rm::CreateColorRGB(0.5f, 0.5f, 0.6f));
    scene->SetSceneFogParams(1, 60, 0);
    camera = rm::Frame::Create(scene);
    viewport = rm::Viewport::Create(device, camera, 0, 0, kWidth, kHeight);
    viewport->SetBack(3000);

    std::shared_ptr<rm::Texture> textures[4];
    for (int t = 0; t < 4; ++t) {
      rm::Image img{64, 64, std::vector<uint32_t>(64 * 64), true, 0xFF00FF};
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          img.argb[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFF202020u * (t + 1) : (t == 3 && x < 4 ? 0xFFFF00FFu : 0xFFE0C080u);
      textures[t] = rm::Texture::Create(img);
    }
    // A wall of quads that fills the view, tilted so that fog runs across it.
    mesh = rm::MeshBuilder::Create();
    const float w = 40.0f / kColumns, h = 30.0f / kRows;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const float x0 = -20 + c * w, y0 = -15 + r * h;
        const float z0 = 25 + x0 * 0.5f, z1 = 25 + (x0 + w) * 0.5f;
        auto f = rm::Face::Create();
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
    auto frame = rm::Frame::Create(scene);
    frame->AddVisual(mesh);
    auto lights = rm::Frame::Create(scene);
    lights->AddLight(rm::Light::Create(rm::LightType::Ambient, 0.3f, 0.3f, 0.3f));
    auto sun = rm::Frame::Create(scene);
    sun->SetOrientation(nullptr, {0.3f, -0.2f, 1}, {0, 1, 0});
    sun->AddLight(rm::Light::Create(rm::LightType::Directional, 0.6f, 0.6f, 0.5f));
    auto bulb = rm::Frame::Create(scene);
    bulb->SetPosition(nullptr, 0, 0, 15);
    auto point = rm::Light::Create(rm::LightType::Point, 1, 0.8f, 0.6f);
    point->SetLinearAttenuation(0.05f);
    bulb->AddLight(point);
    // One frame before timing: uploads the buffers and lets the driver compile its shaders.
    target->Bind();
    viewport->Clear(rm::Viewport::kClearAll, scene.get());
    viewport->Render(*scene);
    glFinish();
  }
  bool Ok() const { return renderer != nullptr; }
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
    w.viewport->Clear(rm::Viewport::kClearAll, w.scene.get());
    w.viewport->Render(*w.scene);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = w.renderer->LastStats().triangles;
  state.counters["draws"] = w.renderer->LastStats().drawCalls;
}

void BM_RawGlSameBuffers(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.Ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  w.target->Bind();
  // One frame through the renderer sets the program's uniforms and uploads the buffers.
  w.viewport->Render(*w.scene);
  gl::GpuMesh& gpu = w.renderer->Upload(w.mesh);
  std::vector<std::pair<GLuint, gl::GpuMesh::Batch>> batches;
  for (const auto& b : gpu.Batches()) batches.push_back({w.renderer->TextureId(b.texture), b});
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glClearColor(0, 0, 0, 1);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    w.renderer->Program().Use();
    glBindVertexArray(gpu.TriangleVao());
    for (const auto& [tex, b] : batches) {
      glBindTexture(GL_TEXTURE_2D, tex);
      glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glFinish();
  }
  glBindVertexArray(0);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = gpu.TriangleVertexCount() / 3;
}

BENCHMARK(BM_SceneGraphRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawGlSameBuffers)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
