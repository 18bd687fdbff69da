// The renderer drawing small scenes offscreen; colours are read back from the framebuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <glm/gtc/packing.hpp>

#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/GpuMesh.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/scene/Viewport.h"
#include "support/GlContext.h"

using scene::Combine;

namespace {

constexpr int kSize = 64;

struct Rgb {
  int r, g, b;
};
Rgb ToRgb(uint32_t p) { return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}; }
int Brightness(uint32_t p) {
  const Rgb c = ToRgb(p);
  return c.r + c.g + c.b;
}
void ExpectColor(uint32_t p, Rgb want, int tol = 3) {
  const Rgb c = ToRgb(p);
  EXPECT_NEAR(c.r, want.r, tol);
  EXPECT_NEAR(c.g, want.g, tol);
  EXPECT_NEAR(c.b, want.b, tol);
}

// A square facing the camera (clockwise from -z), from (x0, y0) to (x1, y1) at depth z.
std::shared_ptr<scene::Face> Square(float x0, float y0, float x1, float y1, float z) {
  auto f = scene::Face::Create();
  f->AddVertex(x0, y1, z);
  f->AddVertex(x1, y1, z);
  f->AddVertex(x1, y0, z);
  f->AddVertex(x0, y0, z);
  f->SetTextureCoordinates(0, 0, 0);
  f->SetTextureCoordinates(1, 1, 0);
  f->SetTextureCoordinates(2, 1, 1);
  f->SetTextureCoordinates(3, 0, 1);
  return f;
}

// Red, green, blue and white texels, two by two.
std::shared_ptr<scene::Texture> Checker() {
  return scene::Texture::Create(
      scene::Image{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, false, 0});
}

class RenderTest : public support::WithGlContext<::testing::Test> {
 protected:
  void SetUp() override {
    ASSERT_EQ(context_->Error(), "");
    target = std::make_unique<gl::RenderTarget>(kSize, kSize);
    renderer = std::make_shared<gl::GlRenderer>();
    device = scene::Device::Create(kSize, kSize);
    device->SetBackend(renderer);
    scene = scene::Frame::Create();
    camera = scene::Frame::Create(scene);
    viewport = scene::Viewport::Create(device, camera, 0, 0, kSize, kSize);
  }
  void TearDown() override {
    viewport.reset();
    device.reset();
    renderer.reset();
    target.reset();
  }

  // A frame under the scene root with one mesh of the given faces and quality.
  std::shared_ptr<scene::MeshBuilder> AddMesh(
      std::initializer_list<std::shared_ptr<scene::Face>> faces,
      int quality = scene::kQualityGouraud, std::shared_ptr<scene::Frame> parent = nullptr) {
    auto frame = scene::Frame::Create(parent ? parent : scene);
    auto mesh = scene::MeshBuilder::Create();
    for (const auto& f : faces) mesh->AddFace(f);
    mesh->SetQuality(quality);
    mesh->Optimize();
    frame->AddVisual(mesh);
    return mesh;
  }

  std::shared_ptr<scene::Light> AddLight(scene::LightType type, float r, float g, float b,
                                         scene::Vector pos = {}, scene::Vector dir = {0, 0, 1}) {
    auto frame = scene::Frame::Create(scene);
    frame->SetPosition(nullptr, pos);
    const scene::Vector up =
        std::abs(dir.y) > 0.9f ? scene::Vector{1, 0, 0} : scene::Vector{0, 1, 0};
    frame->SetOrientation(nullptr, dir, up);
    auto light = scene::Light::Create(type, r, g, b);
    frame->AddLight(light);
    return light;
  }

  void Draw() {
    target->Bind();
    viewport->Clear(scene::Viewport::kClearAll, scene.get());
    viewport->Render(*scene);
  }
  uint32_t Center() const { return target->Pixel(kSize / 2, kSize / 2); }

  std::unique_ptr<gl::RenderTarget> target;
  std::shared_ptr<gl::GlRenderer> renderer;
  std::shared_ptr<scene::Device> device;
  std::shared_ptr<scene::Frame> scene, camera;
  std::shared_ptr<scene::Viewport> viewport;
};

TEST_F(RenderTest, BackgroundFillsTheViewport) {
  scene->SetSceneBackgroundRGB(0, 0, 1);
  Draw();
  ExpectColor(Center(), {0, 0, 255}, 0);
  ExpectColor(target->Pixel(0, 0), {0, 0, 255}, 0);
}

TEST_F(RenderTest, DirectionalLightBrightensTheFaceItShinesOn) {
  AddMesh({Square(-2, -2, 2, 2, 5)});
  AddLight(scene::LightType::Ambient, 0.2f, 0.2f, 0.2f);
  auto toward = AddLight(scene::LightType::Directional, 0.6f, 0.6f, 0.6f, {}, {0, 0, 1});
  Draw();
  const uint32_t lit = Center();
  ExpectColor(lit, {204, 204, 204});

  // The same light shining from behind the face: only the ambient part is left.
  toward->SetColorRGB(0, 0, 0);
  AddLight(scene::LightType::Directional, 0.6f, 0.6f, 0.6f, {}, {0, 0, -1});
  Draw();
  const uint32_t away = Center();
  ExpectColor(away, {51, 51, 51});
  EXPECT_GT(Brightness(lit), Brightness(away));
}

TEST_F(RenderTest, GouraudShadingFollowsAPointLightAcrossAFace) {
  // A wide face with a point light in front of its left part: the left is brighter.
  auto f = scene::Face::Create();
  f->AddVertex(-4, 2, 5);
  f->AddVertex(0, 2, 5);
  f->AddVertex(4, 2, 5);
  f->AddVertex(4, -2, 5);
  f->AddVertex(0, -2, 5);
  f->AddVertex(-4, -2, 5);
  AddMesh({f});
  AddLight(scene::LightType::Point, 1, 1, 1, {-2, 0, 4});
  Draw();
  const int left = Brightness(target->Pixel(12, 32)), right = Brightness(target->Pixel(52, 32));
  EXPECT_GT(left, right + 30);
  EXPECT_GT(right, 0);
}

TEST_F(RenderTest, PointLightRangeAndAttenuation) {
  struct Case {
    const char* what;
    float range;  // 0: leave the default (no limit)
    float constant, linear;
    bool lit;
  };
  const Case cases[] = {
      {"range 0.8 reaches nothing 10 units away", 0.8f, 1, 2, false},
      {"range 0.8 even without attenuation", 0.8f, 1, 0, false},
      {"no range limit, no attenuation", 0, 1, 0, true},
      {"range 20 covers 10 units", 20, 1, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    scene->SetSceneBackgroundRGB(0, 0, 1);
    AddMesh({Square(-2, -2, 2, 2, 10)});
    auto light = AddLight(scene::LightType::Point, 1, 1, 1, {0, 0, 0});
    light->SetLinearAttenuation(c.linear);
    light->SetConstantAttenuation(c.constant);
    if (c.range > 0) light->SetRange(c.range);
    Draw();
    SCOPED_TRACE(c.what);
    if (c.lit)
      EXPECT_GT(Brightness(Center()), 600);
    else
      ExpectColor(Center(), {0, 0, 0}, 0);  // the face is there, black, in front of the blue
    TearDown();
  }
}

TEST_F(RenderTest, SpotLightLightsInsideItsCone) {
  // Lighting is per vertex, so the wall is a fine grid.
  auto frame = scene::Frame::Create(scene);
  auto mesh = scene::MeshBuilder::Create();
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c)
      mesh->AddFace(Square(-5 + c * 0.5f, -5 + r * 0.5f, -4.5f + c * 0.5f, -4.5f + r * 0.5f, 10));
  frame->AddVisual(mesh);
  auto spot = AddLight(scene::LightType::Spot, 1, 1, 1, {0, 0, 0}, {0, 0, 1});
  spot->SetUmbra(0.3f);  // full cone angles: 0.15 and 0.2 radians off the axis
  spot->SetPenumbra(0.4f);
  Draw();
  EXPECT_GT(Brightness(Center()), 700);
  ExpectColor(target->Pixel(8, 32), {0, 0, 0}, 0);  // about 0.4 rad off the axis
  // Turned to the right, the cone follows the light's frame.
  spot->SetColorRGB(0, 0, 0);
  auto turned = AddLight(scene::LightType::Spot, 1, 1, 1, {0, 0, 0}, {0.3f, 0, 1});
  turned->SetUmbra(0.3f);
  turned->SetPenumbra(0.4f);
  Draw();
  ExpectColor(Center(), {0, 0, 0}, 0);
  EXPECT_GT(Brightness(target->Pixel(51, 32)), 600);
}

TEST_F(RenderTest, ViewportRectangleCountsFromTheTop) {
  scene->SetSceneBackgroundRGB(0, 0, 1);
  target->Bind();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  auto small = scene::Viewport::Create(device, camera, 0, 0, kSize / 2, kSize / 2);
  small->Clear(scene::Viewport::kClearAll, scene.get());
  ExpectColor(target->Pixel(8, 8), {0, 0, 255}, 0);   // top left: cleared to the background
  ExpectColor(target->Pixel(8, 56), {255, 0, 0}, 0);  // bottom left: untouched
  ExpectColor(target->Pixel(56, 8), {255, 0, 0}, 0);
  AddMesh({Square(-1, -1, 1, 1, 4)}, scene::kFillSolid + scene::kLightOff);
  small->Render(*scene);
  ExpectColor(target->Pixel(16, 16), {255, 255, 255}, 0);  // the quarter's centre
  ExpectColor(Center(), {255, 0, 0}, 0);
}

TEST_F(RenderTest, AmbientLightSurvivesManyPointLights) {
  AddMesh({Square(-2, -2, 2, 2, 5)});
  for (int i = 0; i < gl::GlRenderer::kMaxLights + 8; ++i) {
    auto bulb = AddLight(scene::LightType::Point, 1, 1, 1, {100.0f + i, 0, 0});
    bulb->SetRange(0.8f);
  }
  AddLight(scene::LightType::Ambient, 0.5f, 0.5f, 0.5f);  // last in the scene
  Draw();
  ExpectColor(Center(), {128, 128, 128}, 1);
}

TEST_F(RenderTest, LinearFogFromStartToEnd) {
  scene->SetSceneFogEnable(true);
  scene->SetSceneFogMode(0);
  scene->SetSceneFogColor(scene::CreateColorRGB(1, 0, 0));
  scene->SetSceneFogParams(1, 51, 0);
  viewport->SetBack(200);
  auto face = Square(-100, -100, 100, 100, 150);
  face->SetColorRGB(0, 0, 1);
  auto mesh = AddMesh({face}, scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  Draw();
  ExpectColor(Center(), {255, 0, 0}, 1);  // beyond the end: all fog

  // Half way between start and end: half fog, half face.
  face->SetVertex(0, -10, 10, 26);
  face->SetVertex(1, 10, 10, 26);
  face->SetVertex(2, 10, -10, 26);
  face->SetVertex(3, -10, -10, 26);
  Draw();
  ExpectColor(Center(), {128, 0, 127}, 2);

  scene->SetSceneFogEnable(false);
  Draw();
  ExpectColor(Center(), {0, 0, 255}, 0);
}

TEST_F(RenderTest, ColorKeyedTexelsShowWhatIsBehind) {
  // Left column keyed magenta, right column green; a blue wall behind.
  scene::Image image{2, 2, {0xFFFF00FF, 0xFF00FF00, 0xFFFF00FF, 0xFF00FF00}, true, 0x00FF00FF};
  auto textured = Square(-2, -2, 2, 2, 5);
  textured->SetTexture(scene::Texture::Create(image));
  auto wall = Square(-5, -5, 5, 5, 8);
  wall->SetColorRGB(0, 0, 1);
  AddMesh({wall, textured}, scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  for (int quality : {0, 5}) {  // nearest, and trilinear mipmaps
    device->SetTextureQuality(quality);
    Draw();
    SCOPED_TRACE(quality);
    ExpectColor(target->Pixel(25, 32), {0, 0, 255}, 0);
    ExpectColor(target->Pixel(38, 32), {0, 255, 0}, 0);
  }
  // Without the key the magenta is drawn.
  image.colorKeyed = false;
  textured->GetTexture()->SetImage(image);
  device->SetTextureQuality(0);
  Draw();
  ExpectColor(target->Pixel(25, 32), {255, 0, 255}, 0);
}

TEST_F(RenderTest, TrilinearMipmapsAverageAFarTexture) {
  // A one-texel checker on a face only a few pixels wide: mipmaps make it an even grey,
  // nearest sampling picks pure black or white.
  scene::Image checker{64, 64, std::vector<uint32_t>(64 * 64), false, 0};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker.argb[y * 64 + x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  auto face = Square(-1, -1, 1, 1, 16);  // 8 x 8 pixels
  face->SetTexture(scene::Texture::Create(checker));
  AddMesh({face}, scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  device->SetTextureQuality(5);
  Draw();
  ExpectColor(Center(), {128, 128, 128}, 12);
  device->SetTextureQuality(0);
  Draw();
  const int v = ToRgb(Center()).r;
  EXPECT_TRUE(v == 0 || v == 255) << v;
}

TEST_F(RenderTest, WireFrameDrawsEdgesOnly) {
  auto face = Square(-2, -2, 2, 2, 8);  // spans pixels 16..48
  face->SetColorRGB(1, 1, 0);
  AddMesh({face});
  AddLight(scene::LightType::Ambient, 0.1f, 0.1f, 0.1f);
  device->SetQuality(scene::kQualityWireframe);
  Draw();
  ExpectColor(Center(), {0, 0, 0}, 0);
  // Along the middle row only the two side edges are drawn, unlit in the face's colour.
  std::vector<int> drawn;
  for (int x = 0; x < kSize; ++x)
    if (Brightness(target->Pixel(x, 40)) > 0) drawn.push_back(x);
  ASSERT_FALSE(drawn.empty());
  for (int x : drawn) EXPECT_TRUE(std::abs(x - 16) <= 1 || std::abs(x - 48) <= 1) << x;
  EXPECT_LE(drawn.size(), 4u);
  ExpectColor(target->Pixel(drawn.front(), 40), {255, 255, 0}, 0);

  device->SetQuality(scene::kQualityGouraud);
  Draw();
  ExpectColor(Center(), {25, 25, 0}, 1);  // solid and lit by the ambient light
}

TEST_F(RenderTest, WireFrameLeavesOutFacesTurnedAway) {
  auto front = Square(-2, -2, 0, 2, 8);  // left half, facing the camera
  auto back = scene::Face::Create();     // right half, turned away
  back->AddVertex(0, -2, 8);
  back->AddVertex(2, -2, 8);
  back->AddVertex(2, 2, 8);
  back->AddVertex(0, 2, 8);
  AddMesh({front, back});
  device->SetQuality(scene::kQualityWireframe);
  Draw();
  int leftDrawn = 0, rightDrawn = 0;
  for (int x = 0; x < kSize; ++x) {
    if (Brightness(target->Pixel(x, 40)) == 0) continue;
    if (x <= 30) ++leftDrawn;
    if (x >= 34) ++rightDrawn;
  }
  EXPECT_GT(leftDrawn, 0);
  EXPECT_EQ(rightDrawn, 0);
}

TEST_F(RenderTest, FacesAreSingleSided) {
  auto front = Square(-2, -2, 0, 2, 5);  // left half
  auto back = scene::Face::Create();     // right half, vertices the other way round
  back->AddVertex(0, -2, 5);
  back->AddVertex(2, -2, 5);
  back->AddVertex(2, 2, 5);
  back->AddVertex(0, 2, 5);
  AddMesh({front, back}, scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  Draw();
  ExpectColor(target->Pixel(20, 32), {255, 255, 255}, 0);
  ExpectColor(target->Pixel(44, 32), {0, 0, 0}, 0);
}

// The depth buffer holds no stencil: faces crossing each other and faces in one plane come out
// as they do over 24 bits of depth beside a stencil, pixel for pixel.
TEST_F(RenderTest, DepthWithoutStencilDecidesLikeDepthBesideStencil) {
  auto tilted = [](float zLeft, float zRight, scene::Color colour) {
    auto f = scene::Face::Create();
    f->AddVertex(-2, 2, zLeft);
    f->AddVertex(2, 2, zRight);
    f->AddVertex(2, -2, zRight);
    f->AddVertex(-2, -2, zLeft);
    f->SetColor(colour);
    return f;
  };
  AddMesh(
      {tilted(4, 6, scene::CreateColorRGB(1, 0, 0)), tilted(6, 4, scene::CreateColorRGB(0, 1, 0)),
       tilted(4, 6, scene::CreateColorRGB(0, 0, 1))},
      scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  Draw();
  const std::vector<uint32_t> plain = target->ReadPixels();

  GLuint colour = 0, depth = 0, fbo = 0;
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
  viewport->Clear(scene::Viewport::kClearAll, scene.get());
  viewport->Render(*scene);
  std::vector<uint32_t> stencilled(plain.size());
  glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, stencilled.data());
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &colour);
  // Rows of the read-back run bottom to top.
  for (int y = 0; y < kSize / 2; ++y)
    std::swap_ranges(stencilled.begin() + y * kSize, stencilled.begin() + (y + 1) * kSize,
                     stencilled.end() - (y + 1) * kSize);

  // Both crossing faces show, the one in front on each side, and the later one of the same plane.
  EXPECT_EQ(plain[32 * kSize + 16], 0xFF0000FFu);
  EXPECT_EQ(plain[32 * kSize + 48], 0xFF00FF00u);
  EXPECT_TRUE(plain == stencilled);
}

TEST_F(RenderTest, BackClippingDistanceHidesFarFaces) {
  AddMesh({Square(-50, -50, 50, 50, 150)},
          scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  Draw();
  ExpectColor(Center(), {0, 0, 0}, 0);  // beyond the default back of 100
  viewport->SetBack(200);
  Draw();
  ExpectColor(Center(), {255, 255, 255}, 0);
}

TEST_F(RenderTest, CameraFrameDecidesTheView) {
  auto face = Square(-2, -2, 2, 2, 5);
  face->SetColorRGB(0, 1, 0);
  AddMesh({face}, scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);
  // Turned right by 90 degrees the camera looks along +x and sees nothing.
  camera->AddRotation(Combine::Before, 0, 1, 0, 1.5707963f);
  Draw();
  ExpectColor(Center(), {0, 0, 0}, 0);
  // Moved to (-5, 0, 5) and still turned right, it looks straight at the face's front.
  camera->SetPosition(nullptr, -5, 0, 5);
  camera->SetOrientation(nullptr, {1, 0, 0}, {0, 1, 0});
  auto side = Square(-2, -2, 2, 2, 0);
  side->SetColorRGB(1, 0, 0);
  auto sideFrame = scene::Frame::Create(scene);
  sideFrame->SetPosition(nullptr, 0, 0, 5);
  sideFrame->SetOrientation(nullptr, {1, 0, 0}, {0, 1, 0});  // its front now faces -x
  auto sideMesh = scene::MeshBuilder::Create();
  sideMesh->AddFace(side);
  sideMesh->SetQuality(scene::kFillSolid + scene::kLightOff);
  sideFrame->AddVisual(sideMesh);
  Draw();
  ExpectColor(Center(), {255, 0, 0}, 0);
}

TEST_F(RenderTest, FramesNotMarkedForRenderingAreSkippedWithTheirChildren) {
  auto hidden = scene::Frame::Create(scene);
  AddMesh({Square(-2, -2, 2, 2, 5)}, scene::kFillSolid + scene::kLightOff, hidden);
  hidden->SetTraversalOptions(scene::Frame::kPick);
  Draw();
  ExpectColor(Center(), {0, 0, 0}, 0);
  hidden->SetTraversalOptions(scene::Frame::kRender | scene::Frame::kPick);
  Draw();
  ExpectColor(Center(), {255, 255, 255}, 0);
}

TEST_F(RenderTest, EmissiveMaterialGlowsWithoutLights) {
  auto face = Square(-2, -2, 2, 2, 5);
  face->SetColorRGB(1, 1, 1);
  auto glow = scene::Material::Create();
  glow->SetEmissive(0, 0.5f, 0);
  face->SetMaterial(glow);
  AddMesh({face});
  Draw();
  ExpectColor(Center(), {0, 128, 0}, 1);
}

TEST_F(RenderTest, LightsOnlyLightTheirEnabledSubtree) {
  auto lit = scene::Frame::Create(scene), unlit = scene::Frame::Create(scene);
  AddMesh({Square(-2, -2, 0, 2, 5)}, scene::kQualityGouraud, lit);
  AddMesh({Square(0, -2, 2, 2, 5)}, scene::kQualityGouraud, unlit);
  auto light = AddLight(scene::LightType::Ambient, 1, 1, 1);
  light->SetEnableFrame(lit);
  Draw();
  ExpectColor(target->Pixel(20, 32), {255, 255, 255}, 0);
  ExpectColor(target->Pixel(44, 32), {0, 0, 0}, 0);
}

TEST_F(RenderTest, SortedTransparencyBlendsFarToNear) {
  scene->SetSceneBackgroundRGB(0, 0, 0);
  auto nearRed = Square(-2, -2, 2, 2, 4);
  nearRed->SetColor(scene::CreateColorRGBA(1, 0, 0, 0.5f));
  auto farBlue = Square(-2, -2, 2, 2, 6);
  farBlue->SetColor(scene::CreateColorRGBA(0, 0, 1, 0.5f));
  AddMesh({nearRed, farBlue},
          scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud);  // near first
  device->SetRenderMode(scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency);
  Draw();
  // Blue over black, then red over that.
  ExpectColor(target->Pixel(32, 32), {128, 0, 64}, 2);
}

// The sorted order is kept between frames only while nothing moved: a mesh carried behind the
// other, or the camera carried past both, sorts them again.
TEST_F(RenderTest, TransparencyIsSortedAgainWhenAMeshOrTheCameraMoves) {
  scene->SetSceneBackgroundRGB(0, 0, 0);
  device->SetRenderMode(scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency);
  auto red = Square(-2, -2, 2, 2, 0);
  red->SetColor(scene::CreateColorRGBA(1, 0, 0, 0.5f));
  auto blue = Square(-2, -2, 2, 2, 0);
  blue->SetColor(scene::CreateColorRGBA(0, 0, 1, 0.5f));
  const int unlit = scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud;
  AddMesh({red}, unlit);
  AddMesh({blue}, unlit);
  auto redFrame = scene->GetChild(1), blueFrame = scene->GetChild(2);
  redFrame->SetPosition(nullptr, 0, 0, 4);
  blueFrame->SetPosition(nullptr, 0, 0, 6);
  Draw();
  ExpectColor(Center(), {128, 0, 64}, 2);  // red nearer: blue first, red over it
  Draw();
  ExpectColor(Center(), {128, 0, 64}, 2);
  redFrame->SetPosition(nullptr, 0, 0, 8);
  Draw();
  ExpectColor(Center(), {64, 0, 128}, 2);  // now blue is nearer
  // The camera moves up to between them: only the far one is in front of it.
  camera->SetPosition(nullptr, 0, 0, 7);
  Draw();
  ExpectColor(Center(), {128, 0, 0}, 2);
}

TEST_F(RenderTest, StaticMeshesUploadOnceAndDrawOneBatchPerTexture) {
  auto t1 = scene::Texture::Create(scene::Image{1, 1, {0xFFFF0000}, false, 0});
  auto t2 = scene::Texture::Create(scene::Image{1, 1, {0xFF0000FF}, false, 0});
  std::vector<std::shared_ptr<scene::Face>> faces;
  for (int i = 0; i < 8; ++i) {
    auto f = Square(-4.0f + i, -1, -3.0f + i, 1, 10);  // all in view
    f->SetTexture(i % 2 ? t1 : t2);
    faces.push_back(f);
  }
  auto frame = scene::Frame::Create(scene);
  auto mesh = scene::MeshBuilder::Create();
  for (auto& f : faces) mesh->AddFace(f);
  mesh->SetQuality(scene::kFillSolid + scene::kLightOff);
  mesh->Optimize();
  frame->AddVisual(mesh);
  Draw();
  EXPECT_EQ(renderer->LastStats().meshUploads, 1);
  EXPECT_EQ(renderer->LastStats().textureUploads, 2);
  EXPECT_EQ(renderer->LastStats().drawCalls, 2);
  EXPECT_EQ(renderer->LastStats().triangles, 16);
  Draw();
  EXPECT_EQ(renderer->LastStats().meshUploads, 0);
  EXPECT_EQ(renderer->LastStats().textureUploads, 0);
  // A change to one face shows at the next frame.
  mesh->DeleteFace(faces[0]);
  Draw();
  EXPECT_EQ(renderer->LastStats().meshUploads, 1);
  EXPECT_EQ(renderer->LastStats().triangles, 14);
}

}  // namespace

namespace {

// A mesh of flat polygons draws exactly like the same polygons as Face objects: the same
// triangles, texture batches, normals, culling of faces turned away and wire-frame edges.
TEST_F(RenderTest, FlatPolygonsDrawLikeFaceObjects) {
  const auto checker = Checker();
  auto glow = scene::Material::Create();
  glow->SetEmissive(0.2f, 0.1f, 0);
  struct Poly {
    std::vector<scene::MeshBuilder::FlatPoint> points;
    std::shared_ptr<scene::Texture> texture;
    std::shared_ptr<scene::Material> material;
  };
  const std::vector<Poly> polys = {
      {{{-3, 2, 6, 0, 0}, {0, 2, 6, 1, 0}, {0, -1, 6, 1, 1}, {-3, -1, 6, 0, 1}}, checker, nullptr},
      {{{0, 3, 7, 0, 0}, {3, 1, 9, 2, 0}, {1, -2, 7, 2, 2}}, nullptr, glow},
      {{{-2, -1, 5, 0, 0}, {-2, -3, 5, 0, 1}, {1, -3, 5, 1, 1}, {1, -1, 5, 1, 0}}, checker, glow},
      {{{-1, 1, 4, 0, 0}, {-1, 0, 4, 0, 1}, {0, 0, 4, 1, 1}}, checker, nullptr},  // turned away
      {{{2, 2, 6, 0, 0}, {3, 2, 6, 1, 0}}, nullptr, nullptr},                     // an edge only
      {{{1, 0, 5, 0, 0},
        {2, 0.5f, 5, 1, 0},
        {3, 0, 5, 1, 1},
        {2.5f, -1, 5, 0.5f, 1},
        {1.5f, -1, 5, 0, 1}},
       checker,
       nullptr},
  };
  AddLight(scene::LightType::Directional, 0.8f, 0.8f, 0.8f, {}, {0.3f, -0.4f, 1});
  AddLight(scene::LightType::Ambient, 0.2f, 0.2f, 0.2f);
  std::vector<std::vector<uint32_t>> pictures;
  for (bool flat : {false, true}) {
    auto frame = scene::Frame::Create(scene);
    auto mesh = scene::MeshBuilder::Create();
    for (const Poly& p : polys) {
      if (flat) {
        mesh->AddFlatFace(p.points.data(), static_cast<int>(p.points.size()), p.texture,
                          p.material);
        continue;
      }
      auto face = scene::Face::Create();
      for (const auto& v : p.points) face->AddVertex(v.x, v.y, v.z, v.u, v.v);
      face->SetTexture(p.texture);
      face->SetMaterial(p.material);
      mesh->AddFace(face);
    }
    mesh->Optimize();
    frame->AddVisual(mesh);
    EXPECT_EQ(mesh->GetFaceCount(), static_cast<int>(polys.size()));
    for (int quality : {scene::kQualityGouraud, scene::kQualityWireframe}) {
      device->SetQuality(quality);
      Draw();
      std::vector<uint32_t> picture;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) picture.push_back(target->Pixel(x, y));
      pictures.push_back(picture);
    }
    scene->DeleteChild(frame);
  }
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_NE(Brightness(pictures[0][32 * kSize + 24]), 0) << "the scene draws something";
  EXPECT_TRUE(pictures[0] == pictures[2]) << "solid";
  EXPECT_TRUE(pictures[1] == pictures[3]) << "wire frame";
}

}  // namespace

namespace {

// The opaque buffers hold each polygon's corners once and its triangles as a fan of indices, in
// batches whose indices count from their base vertex: 16-bit indices while every polygon fits a
// batch (batches split before they outgrow them), 32-bit ones for a polygon past that.
TEST_F(RenderTest, UploadedIndicesRebuildEveryPolygonsFan) {
  struct Case {
    uint32_t corners, polygons;
    GLenum indexType;
    bool split;  // the polygons share a place but need more than one batch
  };
  const Case cases[] = {
      {3, 5, GL_UNSIGNED_SHORT, false},
      {4, 100, GL_UNSIGNED_SHORT, false},
      {3000, 40, GL_UNSIGNED_SHORT, true},
      {70000, 2, GL_UNSIGNED_INT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.corners << " corners x " << c.polygons);
    // A corner's position names its polygon (y) and its number in it (x).
    auto mesh = scene::MeshBuilder::Create();
    std::vector<std::array<uint32_t, 4>> want;  // polygon, then the fan's three corners
    for (uint32_t p = 0; p < c.polygons; ++p) {
      std::vector<scene::MeshBuilder::FlatPoint> points;
      for (uint32_t k = 0; k < c.corners; ++k)
        points.push_back({static_cast<float>(k), static_cast<float>(p), 5.0f, 0, 0});
      mesh->AddFlatFace(points.data(), static_cast<int>(points.size()), nullptr, nullptr);
      for (uint32_t k = 1; k + 1 < c.corners; ++k) want.push_back({p, 0, k, k + 1});
    }
    mesh->Optimize();
    gl::GpuMesh& gpu = renderer->Upload(mesh);
    EXPECT_EQ(gpu.IndexType(), c.indexType);
    EXPECT_EQ(gpu.TriangleIndexCount(), static_cast<GLsizei>(3 * want.size()));
    if (c.split) {
      EXPECT_GT(gpu.Batches().size(), 1u);
    }

    glBindVertexArray(gpu.TriangleVao());
    const size_t indexSize = gpu.IndexType() == GL_UNSIGNED_INT ? 4 : 2;
    std::vector<uint8_t> indexBytes(static_cast<size_t>(gpu.TriangleIndexCount()) * indexSize);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes.size()),
                       indexBytes.data());
    GLint vertexBytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gpu.TriangleBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
    std::vector<uint8_t> vertexData(static_cast<size_t>(vertexBytes));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, vertexData.data());
    glBindVertexArray(0);
    const auto stride = static_cast<size_t>(gpu.VertexStride());
    const size_t vertexCount = vertexData.size() / stride;
    EXPECT_EQ(vertexCount, static_cast<size_t>(c.corners) * c.polygons)
        << "each corner is uploaded once";
    auto position = [&](size_t v, int axis) {  // the position leads either vertex layout
      float f = 0;
      std::memcpy(&f, &vertexData[v * stride + static_cast<size_t>(axis) * 4], 4);
      return static_cast<uint32_t>(f);
    };

    std::vector<std::array<uint32_t, 4>> got;
    GLint next = 0;
    for (const auto& b : gpu.Batches()) {
      EXPECT_EQ(b.first, next) << "batches follow one another";
      next = b.first + b.count;
      ASSERT_EQ(b.count % 3, 0);
      for (GLsizei t = 0; t < b.count; t += 3) {
        std::array<uint32_t, 4> tri{};
        for (int k = 0; k < 3; ++k) {
          const size_t at = static_cast<size_t>(b.first + t + k);
          uint32_t index = 0;
          if (indexSize == 2) {
            uint16_t s = 0;
            std::memcpy(&s, &indexBytes[at * 2], 2);
            index = s;
          } else {
            std::memcpy(&index, &indexBytes[at * 4], 4);
          }
          const size_t v = static_cast<size_t>(b.baseVertex) + index;
          ASSERT_LT(v, vertexCount);
          tri[0] = position(v, 1);
          tri[static_cast<size_t>(k) + 1] = position(v, 0);
        }
        got.push_back(tri);
      }
    }
    EXPECT_EQ(next, gpu.TriangleIndexCount());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(got == want) << "the triangles are each polygon's fan, once";
  }
}

}  // namespace

namespace {

// Every half float read back as a single is found exact with its own bits (glm's conversion is the
// reference), and the singles on either side of it are not; so are numbers out of range and NaN.
TEST(ExactHalf, HoldsExactlyTheHalfFloats) {
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const float f = glm::unpackHalf1x16(static_cast<uint16_t>(h));
    if (std::isnan(f)) continue;
    uint16_t bits = 0;
    ASSERT_TRUE(gl::ExactHalf(f, bits)) << h;
    ASSERT_EQ(bits, glm::packHalf1x16(f)) << h;
    ASSERT_EQ(glm::unpackHalf1x16(bits), f) << h;
    if (std::isinf(f)) continue;
    for (float toward : {-INFINITY, INFINITY}) {
      const float near = std::nextafter(f, toward);
      EXPECT_FALSE(gl::ExactHalf(near, bits)) << h << " next to " << near;
    }
  }
  uint16_t bits = 0;
  for (float f : {65520.0f, 1e30f, -131072.0f, std::ldexp(1.0f, -25), std::ldexp(1.0f, -126),
                  std::ldexp(1.0f, -140), std::nanf("")}) {
    EXPECT_FALSE(gl::ExactHalf(f, bits)) << f;
  }
}

// Each draw uses a shader made for its texture (holes or none) and its shading; the one shader
// that decides both per draw gives the same picture: keyed and plain textures, Gouraud and flat,
// lit and fogged (fog of a colour, and of black, which has variants of its own), solid,
// transparent and wire frame.
TEST_F(RenderTest, ShaderVariantsDrawWhatTheGeneralShaderDraws) {
  const auto keyed = scene::Texture::Create(
      scene::Image{2, 2, {0xFFFF00FF, 0xFF00FF00, 0xFF3080C0, 0xFFFF00FF}, true, 0x00FF00FF});
  const auto checker = Checker();
  AddLight(scene::LightType::Ambient, 0.3f, 0.3f, 0.3f);
  AddLight(scene::LightType::Point, 0.9f, 0.8f, 0.7f, {-1, 2, 2});
  scene->SetSceneFogEnable(true);
  scene->SetSceneFogParams(3, 9, 0);
  device->SetTextureQuality(5);
  device->SetRenderMode(scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency);
  auto faces = [&](float x, const std::shared_ptr<scene::Texture>& front,
                   const std::shared_ptr<scene::Texture>& back) {
    auto near = Square(x, -3, x + 2, 3, 4);
    near->SetTexture(front);
    near->SetTextureCoordinates(1, 3, 0);
    near->SetTextureCoordinates(2, 3, 5);
    near->SetTextureCoordinates(3, 0, 5);
    auto far = Square(x - 1, -4, x + 3, 4, 8);
    far->SetTexture(back);
    far->SetColor(scene::CreateColorRGB(0.9f, 0.5f, 0.2f));
    return std::pair{near, far};
  };
  const int lit = scene::kFillSolid + scene::kLightOn;
  auto [a, b] = faces(-4, keyed, checker);
  AddMesh({a, b}, lit + scene::kShadeGouraud);
  auto [c, d] = faces(-1, keyed, nullptr);
  AddMesh({c, d}, lit + scene::kShadeFlat);
  auto [e, f] = faces(2, checker, keyed);
  e->SetColor(scene::CreateColorRGBA(1, 1, 1, 0.5f));
  AddMesh({e, f}, lit + scene::kShadeGouraud);
  AddMesh({Square(-1, 2, 1, 3, 3)},
          scene::kFillWireframe + scene::kLightOff + scene::kShadeGouraud);

  for (const scene::Color fog :
       {scene::CreateColorRGB(0.2f, 0.4f, 0.1f), scene::CreateColorRGB(0, 0, 0)}) {
    SCOPED_TRACE(fog);
    scene->SetSceneFogColor(fog);
    std::vector<std::vector<uint32_t>> pictures;
    for (bool variants : {false, true}) {
      renderer->SetShaderVariants(variants);
      Draw();
      pictures.push_back(target->ReadPixels());
    }
    std::vector<uint32_t> colours = pictures[0];
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40)
        << "the scene draws its faces in many shades";
    size_t differing = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i];
    EXPECT_EQ(differing, 0u);
  }
}

// Every finite half float given as a texture coordinate reaches the compact buffer as its own
// bits: the upload's quick conversion agrees with glm's for normal halves, zeros and subnormals.
TEST_F(RenderTest, CompactVerticesCarryEveryHalfFloatAsItsBits) {
  std::vector<float> values;
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const float f = glm::unpackHalf1x16(static_cast<uint16_t>(h));
    if (std::isfinite(f)) values.push_back(f);
  }
  while (values.size() % 6) values.push_back(0.5f);
  // A corner's position names it (x: its triangle, y: its corner) so it can be found in the
  // buffer whatever order the upload chose.
  auto mesh = scene::MeshBuilder::Create();
  const size_t triangles = values.size() / 6;
  for (size_t t = 0; t < triangles; ++t) {
    scene::MeshBuilder::FlatPoint points[3];
    for (size_t k = 0; k < 3; ++k)
      points[k] = {static_cast<float>(t), static_cast<float>(k), static_cast<float>(k == 2),
                   values[6 * t + 2 * k], values[6 * t + 2 * k + 1]};
    mesh->AddFlatFace(points, 3, nullptr, nullptr);
  }
  mesh->Optimize();
  gl::GpuMesh& gpu = renderer->Upload(mesh);
  ASSERT_EQ(gpu.VertexStride(), GLsizei{sizeof(gl::CompactVertex)});
  GLint bytes = 0;
  glBindBuffer(GL_ARRAY_BUFFER, gpu.TriangleBuffer());
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  std::vector<gl::CompactVertex> got(static_cast<size_t>(bytes) / sizeof(gl::CompactVertex));
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, got.data());
  ASSERT_EQ(got.size(), 3 * triangles);
  size_t wrong = 0;
  for (const gl::CompactVertex& v : got) {
    const auto t = static_cast<size_t>(v.position[0]), k = static_cast<size_t>(v.position[1]);
    ASSERT_LT(t, triangles);
    ASSERT_LT(k, 3u);
    for (size_t c = 0; c < 2; ++c) {
      const float want = values[6 * t + 2 * k + c];
      if (v.uv[c] != glm::packHalf1x16(want)) {
        if (++wrong <= 5) ADD_FAILURE() << "uv " << want << " went up as " << v.uv[c];
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A mesh whose normals, texture coordinates and glow are all exact half floats goes up in the
// compact vertex layout, any other in the full one; both draw the same picture.
TEST_F(RenderTest, CompactAndFullVerticesDrawTheSamePicture) {
  const auto checker = Checker();
  auto glow = scene::Material::Create();
  glow->SetEmissive(0.25f, 0.5f, 0);
  AddLight(scene::LightType::Directional, 0.8f, 0.6f, 0.7f, {}, {0.3f, -0.4f, 1});
  AddLight(scene::LightType::Point, 0.5f, 0.5f, 0.9f, {1, 1, 3});
  std::vector<std::vector<uint32_t>> pictures;
  for (bool full : {false, true}) {
    auto frame = scene::Frame::Create(scene);
    auto mesh = scene::MeshBuilder::Create();
    auto a = Square(-3, -2, 0, 1, 6);
    a->SetTexture(checker);
    a->SetTextureCoordinates(1, 2, 0);
    a->SetTextureCoordinates(2, 2, 1.5f);
    auto b = Square(0, -1, 2, 2, 5);
    b->SetMaterial(glow);
    b->SetColor(scene::CreateColorRGB(0.5f, 0.25f, 1));
    const scene::MeshBuilder::FlatPoint level[] = {
        {-2, -3, 4, 0, 0}, {-1, 0, 4, 0.5f, 0}, {1, -2, 4, 1, 0.75f}};
    mesh->AddFace(a);
    mesh->AddFace(b);
    mesh->AddFlatFace(level, 3, checker, nullptr);
    mesh->Optimize();
    if (full) {  // a polygon behind the camera with a texture coordinate no half float holds
      auto hidden = Square(0, 0, 1, 1, -5);
      hidden->SetTextureCoordinates(0, 0.1f, 0);
      mesh->AddFace(hidden);
    }
    frame->AddVisual(mesh);
    Draw();
    EXPECT_EQ(renderer->Upload(mesh).VertexStride(),
              full ? GLsizei{sizeof(gl::GpuVertex)} : GLsizei{sizeof(gl::CompactVertex)});
    pictures.push_back(target->ReadPixels());
    scene->DeleteChild(frame);
  }
  const auto lit = std::count_if(pictures[0].begin(), pictures[0].end(),
                                 [](uint32_t p) { return Brightness(p) > 0; });
  EXPECT_GT(lit, kSize * kSize / 8) << "the scene draws something";
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace

namespace {

// A mesh that is gone has its buffers deleted before the next mesh's are made, frame or no
// frame: a reloaded world's buffers never sit beside the last one's.
TEST_F(RenderTest, BuffersOfAMeshGoneGoBeforeTheNextMeshIsUploaded) {
  const scene::MeshBuilder::FlatPoint tri[] = {{0, 0, 5, 0, 0}, {0, 1, 5, 0, 0}, {1, 1, 5, 0, 0}};
  auto first = scene::MeshBuilder::Create();
  first->AddFlatFace(tri, 3, nullptr, nullptr);
  const GLuint old = renderer->Upload(first).TriangleBuffer();
  ASSERT_TRUE(glIsBuffer(old));
  first.reset();
  auto next = scene::MeshBuilder::Create();
  next->AddFlatFace(tri, 3, nullptr, nullptr);
  const GLuint now = renderer->Upload(next).TriangleBuffer();
  // A name still in use is never handed out again: reused, it was deleted first.
  EXPECT_TRUE(now == old || !glIsBuffer(old));
}

// A mesh built the same way as a freed one has the same stamps, and often the freed one's address
// (its copy the freed copy's): it is uploaded and sorted anew, never drawn from what the freed one
// left behind, opaque or transparent.
TEST_F(RenderTest, ANewMeshWhereAFreedOneWasIsUploadedAndSortedAnew) {
  scene->SetSceneBackgroundRGB(0, 0, 0);
  device->SetRenderMode(scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency);
  const int unlit = scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud;
  struct Case {
    float alpha;
    Rgb red, blue;
  } cases[] = {{1.0f, {255, 0, 0}, {0, 0, 255}}, {0.5f, {128, 0, 0}, {0, 0, 128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    auto build = [&](float r, float b) {
      auto face = Square(-2, -2, 2, 2, 5);
      face->SetColor(scene::CreateColorRGBA(r, 0, b, c.alpha));
      return AddMesh({face}, unlit);
    };
    auto first = build(1, 0);
    Draw();
    ExpectColor(Center(), c.red, 2);
    const uint64_t stamp = first->GetStamp();
    scene->DeleteChild(scene->GetChild(1));
    first.reset();
    auto second = build(0, 1);
    ASSERT_EQ(second->GetStamp(), stamp) << "the same history gives the same stamp";
    Draw();
    ExpectColor(Center(), c.blue, 2);
    scene->DeleteChild(scene->GetChild(1));
  }
}

}  // namespace

namespace {

// A near square in front of a far one, each a mesh of its own: the far one is left out only where
// the near one surely hides it (solid, turned to the camera, nearer by more than the depth buffer
// tells apart, covering it wholly), and the picture is always the one drawing everything gives.
TEST_F(RenderTest, ANearSquareHidesAFarOneOnlyWhereThePictureStaysTheSame) {
  scene::Image keyed{2, 2, {0xFFFF00FF, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}, true, 0x00FF00FF};
  struct Case {
    const char* name;
    float farX0, farX1, farZ;
    bool nearKeyed, nearTurnedAway, farFirst;
    bool farLeftOut, nearLeftOut;
  };
  const Case cases[] = {
      {"wholly behind", -1, 1, 10, false, false, true, true, false},
      {"wholly behind, drawn after", -1, 1, 10, false, false, false, true, false},
      {"peeking out beside it", 1, 5, 10, false, false, true, false, false},
      {"behind keyed texels", -1, 1, 10, true, false, true, false, false},
      // A polygon turned away draws nothing at all: it is the one left out.
      {"behind its back", -1, 1, 10, false, true, true, false, true},
      {"at its very depth, drawn after it", -1, 1, 5, false, false, false, false, false},
      // Nearer by less than a step of the depth buffer: the GPU may find the two equal.
      {"a hair behind it, drawn after it", -1, 1, std::nextafter(5.0f, 6.0f), false, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene = scene::Frame::Create();
    camera = scene::Frame::Create(scene);
    viewport = scene::Viewport::Create(device, camera, 0, 0, kSize, kSize);
    viewport->SetBack(50);
    std::shared_ptr<scene::Face> nearFace = Square(-2, -2, 2, 2, 5);
    if (c.nearTurnedAway) {
      nearFace = scene::Face::Create();
      for (auto [x, y] : {std::pair{-2, -2}, {2, -2}, {2, 2}, {-2, 2}})
        nearFace->AddVertex(static_cast<float>(x), static_cast<float>(y), 5);
    }
    nearFace->SetColorRGB(1, 0, 0);
    if (c.nearKeyed) nearFace->SetTexture(scene::Texture::Create(keyed));
    auto farFace = Square(c.farX0, -1, c.farX1, 1, c.farZ);
    farFace->SetColorRGB(0, 1, 0);
    const int quality = scene::kFillSolid + scene::kLightOff + scene::kShadeGouraud;
    if (c.farFirst) AddMesh({farFace}, quality);
    AddMesh({nearFace}, quality);
    if (!c.farFirst) AddMesh({farFace}, quality);

    renderer->SetCulling(false);
    Draw();
    const std::vector<uint32_t> all = target->ReadPixels();
    renderer->SetCulling(true);
    Draw();
    EXPECT_EQ(renderer->LastStats().batchesHidden, c.farLeftOut + c.nearLeftOut);
    EXPECT_EQ(renderer->LastStats().triangles, 2 * (!c.farLeftOut + !c.nearLeftOut));
    const std::vector<uint32_t> seen = target->ReadPixels();
    ASSERT_EQ(all.size(), seen.size());
    const auto green = std::count_if(all.begin(), all.end(),
                                     [](uint32_t p) { return (p & 0xFFFFFF) == 0x00FF00; });
    if (c.farZ == 5 || c.farLeftOut) {
      EXPECT_EQ(green > 0, !c.farLeftOut) << green << " pixels of the far square show";
    }
    size_t differing = 0;
    for (size_t i = 0; i < all.size(); ++i) differing += all[i] != seen[i];
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
