// The craft drawn offscreen through the chase view: lit, both-sided, the two flippers mirrored.
#include <gtest/gtest.h>

#include "CraftFixture.h"
#include "platform/renderer/GlRenderer.h"
#include "platform/renderer/RenderTarget.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"
#include "platform/scene/Viewport.h"
#include "support/GlContext.h"

namespace {

constexpr int kW = 320, kH = 240;

class CraftRender : public support::WithGlContext<testfix::CraftFixture> {
 protected:
  void SetUp() override {
    CraftFixture::SetUp();
    ASSERT_EQ(context_->Error(), "");
    device->SetBackend(std::make_shared<gl::GlRenderer>());
    target = std::make_unique<gl::RenderTarget>(kW, kH);
    LoadCraft();
  }
  void TearDown() override {
    target.reset();
    CraftFixture::TearDown();
  }
  void Light() { root->AddLight(scene::Light::Create(scene::LightType::Ambient, 1, 1, 1)); }
  // Lit pixels left and right of the middle column.
  std::pair<int, int> Draw() {
    target->Bind();
    viewport->Clear(scene::Viewport::kClearAll, root.get());
    viewport->Render(*root);
    int left = 0, right = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t c = target->Pixel(x, y) & 0xFFFFFF;
        if (c == 0) continue;
        EXPECT_EQ(c, 0xFFFFFFu) << "at " << x << "," << y;  // white faces under white light
        (x < kW / 2 ? left : right) += 1;
      }
    return {left, right};
  }
  std::unique_ptr<gl::RenderTarget> target;
};

TEST_F(CraftRender, TheCraftShowsFromBehindAsTwoMirroredFlippers) {
  Light();
  auto [left, right] = Draw();
  EXPECT_GT(left, 40);
  EXPECT_NEAR(left, right, left / 10 + 2);
  // Seen from behind 500 units back, the craft stays near the middle of the screen.
  for (int y = 0; y < kH; ++y)
    for (int x : {0, kW / 8, kW - 1 - kW / 8})
      EXPECT_EQ(target->Pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST_F(CraftRender, TheFlippersShowFromTheFrontToo) {
  Light();
  player->RootFrame()->AddRotation(scene::Combine::Before, 0, 1, 0, runtime::gPlayer::kPi);
  auto [left, right] = Draw();
  EXPECT_GT(left, 40);
  EXPECT_NEAR(left, right, left / 10 + 2);
}

TEST_F(CraftRender, TheModelIsLitSoWithoutLightItIsDark) {
  auto [left, right] = Draw();
  EXPECT_EQ(left + right, 0);
}

TEST_F(CraftRender, AFlipperLevelledByItsButtonLiesHigherAtItsTip) {
  Light();
  auto topmost = [&](bool leftHalf) {
    for (int y = 0; y < kH; ++y)
      for (int x = leftHalf ? 0 : kW / 2; x < (leftHalf ? kW / 2 : kW); ++x)
        if (target->Pixel(x, y) & 0xFFFFFF) return y;
    return kH;
  };
  Draw();
  const int restLeft = topmost(true), restRight = topmost(false);
  EXPECT_EQ(restLeft, restRight);
  player->FlapLeft(true);
  Draw();
  // At rest the tips hang down; the levelled one's end bar now reaches lower on the screen's top.
  EXPECT_NE(topmost(true), restLeft);
  EXPECT_EQ(topmost(false), restRight);
}

}  // namespace
