// The fixture world drawn offscreen from the camera brush: texture, colour-key hole, map fog.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "WorldFixture.h"
#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "support/GameDevice.h"
#include "support/GlContext.h"
#include "world/gBrush.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

namespace {

constexpr int kSize = 256;

int R(uint32_t c) { return (c >> 16) & 0xFF; }
int G(uint32_t c) { return (c >> 8) & 0xFF; }
int B(uint32_t c) { return c & 0xFF; }

// Screen pixel of a point straight ahead of a camera at the origin looking along +z (field 0.5).
std::pair<int, int> Project(float x, float y, float z) {
  return {static_cast<int>(kSize / 2 + x / (z * 0.5f) * kSize / 2),
          static_cast<int>(kSize / 2 - y / (z * 0.5f) * kSize / 2)};
}

class WorldRender : public support::WithGlContext<WorldFixture> {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    ASSERT_EQ(context_->Error(), "");
    // As display set-up leaves the scene: black background, fog on (the map sets colour and end).
    ctx.FR_Scene->SetSceneBackground(scene::CreateColorRGB(0, 0, 0));
    ctx.FR_Scene->SetSceneFogEnable(true);
    target = std::make_unique<gl::RenderTarget>(kSize, kSize);
    renderer = std::make_shared<gl::GlRenderer>();
    device = scene::Device::Create(kSize, kSize);
    device->SetBackend(renderer);
    device->SetRenderMode(3);
    device->SetTextureQuality(5);
    map = std::make_unique<world::gMap>(ctx);
    view = modMeshFile::LoadMapFile(*map, ctx.DataPath + "\\Objects\\Worlds\\city.px", false);
    map->LoadObject();
    viewport =
        scene::Viewport::Create(device, map->CameraBrush()->Direct3DFrame(), 0, 0, kSize, kSize);
    viewport->SetBack(view.ViewDistance);
  }
  void TearDown() override {
    viewport.reset();
    map.reset();
    device.reset();
    renderer.reset();
    target.reset();
    WorldFixture::TearDown();
  }

  uint32_t PixelAt(float x, float y, float z) {
    auto [px, py] = Project(x, y, z);
    return target->Pixel(px, py);
  }
  void Draw() {
    target->Bind();
    viewport->Clear(scene::Viewport::kClearAll, ctx.FR_Scene.get());
    viewport->Render(*ctx.FR_Scene);
  }
  // The fixture's map made way for the shipped city, loaded; the viewport is the caller's to make.
  void LoadShippedCity() {
    viewport.reset();
    map->UnloadObject();
    map.reset();
    ctx.DataPath = QM_SHIPPED_DATA;
    map = std::make_unique<world::gMap>(ctx);
    view = modMeshFile::LoadMapFile(*map, ctx.DataPath + "\\Objects\\Worlds\\city.px", false);
    map->LoadObject();
  }

  std::unique_ptr<gl::RenderTarget> target;
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<scene::Device> device;
  std::unique_ptr<world::gMap> map;
  std::shared_ptr<scene::Viewport> viewport;
};

TEST_F(WorldRender, TexturedFaceShowsAndTheKeyedHalfOfTheFenceIsAHole) {
  Draw();
  uint32_t wall = PixelAt(0, -7, 100);  // the green wall, below the sign
  EXPECT_GT(G(wall), 100) << std::hex << wall;
  EXPECT_LT(R(wall), 80) << std::hex << wall;
  EXPECT_LT(B(wall), 60) << std::hex << wall;
  uint32_t bars = PixelAt(25, -5, 100);  // the fence's blue half
  EXPECT_GT(B(bars), 100) << std::hex << bars;
  EXPECT_LT(G(bars), 60) << std::hex << bars;
  uint32_t hole = PixelAt(35, -5, 100);  // its magenta half: the black background shows
  EXPECT_LT(R(hole), 16) << std::hex << hole;
  EXPECT_LT(G(hole), 16) << std::hex << hole;
  EXPECT_LT(B(hole), 16) << std::hex << hole;
}

TEST_F(WorldRender, FogOfTheWorldBlockSwallowsTheWallNearTheFogDistance) {
  // The map's world block: fog colour 1 0 0, fog distance 900.
  map->CameraBrush()->SetPosition({0, 0, -795}, false);
  Draw();
  uint32_t far = target->Pixel(kSize / 2, kSize / 2 + 1);  // the wall, 895 away
  EXPECT_GT(R(far), 200) << std::hex << far;
  EXPECT_LT(G(far), 30) << std::hex << far;
  EXPECT_LT(B(far), 30) << std::hex << far;
}

// The shipped city from the start, along a street, from the park corner and looking back: leaving
// out what the camera cannot see, drawing the rest nearest first and each draw with the shader
// made for it gives the picture that drawing everything with the one general shader gives, pixel
// for pixel.
TEST_F(WorldRender, CullingAndShaderVariantsKeepTheShippedCitysPictureExactly) {
  LoadShippedCity();
  viewport =
      scene::Viewport::Create(device, map->CameraBrush()->Direct3DFrame(), 0, 0, kSize, kSize);
  viewport->SetBack(view.ViewDistance);
  struct Pose {
    float x, y, z, turn;  // position and heading about y, radians
  };
  const Pose poses[] = {{0, 100, 0, 0},
                        {0, 100, 0, 3.1416f},
                        {3000, 60, -5000, 1.2f},
                        {-9000, 100, -10300, 0.7f},
                        {-9000, 100, -10300, 3.9f},
                        {8000, 1500, 9000, -2.4f}};
  int culled = 0;
  for (const Pose& p : poses) {
    SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.z) + " " + std::to_string(p.turn));
    auto frame = map->CameraBrush()->Direct3DFrame();
    frame->SetPosition(nullptr, p.x, p.y, p.z);
    frame->SetOrientation(nullptr, {std::sin(p.turn), 0, std::cos(p.turn)}, {0, 1, 0});
    renderer->SetCulling(false);
    renderer->SetShaderVariants(false);
    Draw();
    const std::vector<uint32_t> all = target->ReadPixels();
    EXPECT_EQ(renderer->LastStats().batchesCulled, 0);
    renderer->SetCulling(true);
    renderer->SetShaderVariants(true);
    Draw();
    culled += renderer->LastStats().batchesCulled;
    const std::vector<uint32_t> seen = target->ReadPixels();
    ASSERT_EQ(all.size(), seen.size());
    size_t differing = 0;
    for (size_t i = 0; i < all.size(); ++i) differing += all[i] != seen[i];
    EXPECT_EQ(differing, 0u);
    // Not a blank frame: the city is in view.
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](uint32_t c) { return (c & 0xFFFFFF) != 0; }),
              kSize * kSize / 8);
  }
  EXPECT_GT(culled, 0);
}

// The benchmark's two places at its size: the start down the avenue (walls at a slant behind one
// another) and the park corner (keyed railings in front of the grass and the blocks, drawn ahead
// of them). Left out, cut to where they may show and reordered, the draws give the picture that
// drawing everything gives, pixel for pixel.
TEST_F(WorldRender, TheBenchmarksPlacesAtItsSizeKeepTheShippedCitysPictureExactly) {
  constexpr int kWidth = 1280, kHeight = 1024;
  LoadShippedCity();
  target = std::make_unique<gl::RenderTarget>(kWidth, kHeight);
  device = support::GameDevice(kWidth, kHeight, renderer);
  viewport =
      scene::Viewport::Create(device, map->CameraBrush()->Direct3DFrame(), 0, 0, kWidth, kHeight);
  viewport->SetBack(view.ViewDistance);
  for (const std::array<float, 2> place : {std::array<float, 2>{0, 0}, {-9000, -10300}}) {
    SCOPED_TRACE(std::to_string(place[0]) + " " + std::to_string(place[1]));
    auto frame = map->CameraBrush()->Direct3DFrame();
    frame->SetPosition(nullptr, place[0], 100, place[1]);
    frame->SetOrientation(nullptr, {0, 0, 1}, {0, 1, 0});
    renderer->SetCulling(false);
    renderer->SetShaderVariants(false);
    Draw();
    const std::vector<uint32_t> all = target->ReadPixels();
    renderer->SetCulling(true);
    renderer->SetShaderVariants(true);
    Draw();
    EXPECT_GT(renderer->LastStats().batchesHidden, 0);
    const std::vector<uint32_t> seen = target->ReadPixels();
    ASSERT_EQ(all.size(), seen.size());
    size_t differing = 0;
    for (size_t i = 0; i < all.size(); ++i) differing += all[i] != seen[i];
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
