// The camera: movement requests, the wheel's speed, mouse look, the jump and fall, the chase view.
#include "runtime/gCamera.h"

#include <vector>

#include "CraftFixture.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/gBrush.h"
#include "world/gMotion.h"

namespace {

class Camera : public testfix::CraftFixture {
 protected:
  void SetUp() override {
    CraftFixture::SetUp();
    LoadCraft();
  }
};

TEST_F(Camera, MovementRequestsAddStepsOfTheSpeed) {
  struct Case {
    const char* name;
    void (runtime::gCamera::*request)();
    world::Vector expected;
  };
  const Case cases[] = {
      {"left", &runtime::gCamera::MoveLeft, {-10, 0, 0}},
      {"right", &runtime::gCamera::MoveRight, {10, 0, 0}},
      {"forward", &runtime::gCamera::MoveForward, {0, 0, 20}},
      {"backward", &runtime::gCamera::MoveBackward, {0, 0, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->MovementReset();
    (camera.get()->*c.request)();
    (camera.get()->*c.request)();  // two requests in one frame add up
    world::Vector p = camera->pos();
    EXPECT_FLOAT_EQ(p.x, 2 * c.expected.x);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, 2 * c.expected.z);
    camera->MovementReset();
    p = camera->pos();
    EXPECT_EQ(p.x + p.z, 0);
  }
  // Forward and sideways in one frame go together into the brush's motion.
  camera->MoveForward();
  camera->MoveRight();
  camera->MovementUpdate(0);
  world::Vector v = brush->Motion->Velocity();
  EXPECT_FLOAT_EQ(v.x, 10);
  EXPECT_FLOAT_EQ(v.z, 20);
}

TEST_F(Camera, TheWheelAdjustsTheSpeedWithinOneTo170) {
  struct Case {
    float from;
    int16_t wheel;
    float to;
  };
  const Case cases[] = {{20, 120, 26}, {164, 120, 170}, {165, 120, 170}, {170, 120, 170},
                        {20, 1, 26},   {10, -120, 2},   {9, -120, 1},    {1, -120, 1},
                        {20, -1, 12},  {20, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.wheel);
    camera->SetMoveSpeed(c.from);
    camera->MovementUpdate(c.wheel);
    EXPECT_FLOAT_EQ(camera->MoveSpeed(), c.to);
  }
}

TEST_F(Camera, MouseLookTurnsByOneStepMoreThanTheProduct) {
  struct Case {
    int32_t sensitivity;
    int16_t x, y;
    float yaw, pitch;  // expected pending angles
    bool yawAxis, pitchAxis;
  };
  const Case cases[] = {
      {3, 1, 0, 0.006f, 0, true, false},  // 3 + 1 steps
      {3, -1, 0, -0.006f, 0, true, false},
      {3, 0, 2, 0, 0.0105f, false, true},         // pitch from the vertical movement, 7 steps
      {0, 5, -5, 0.0015f, -0.0015f, true, true},  // sensitivity 0 still turns one step
      {-2, 4, 0, 0, 0, false, false},             // a product of the other sign turns nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sensitivity " << c.sensitivity << ", move " << c.x << "," << c.y);
    mouseSensitivity = c.sensitivity;
    camera->MovementReset();
    camera->MouseLook(c.x, c.y);
    EXPECT_NEAR(camera->PendingTurnAngle().y, c.yaw, 1e-6);
    EXPECT_NEAR(camera->PendingTurnAngle().x, c.pitch, 1e-6);
    EXPECT_EQ(camera->PendingTurnAxis().y, c.yawAxis ? runtime::gCamera::kLookAxis : 0.0f);
    EXPECT_EQ(camera->PendingTurnAxis().x, c.pitchAxis ? runtime::gCamera::kLookAxis : 0.0f);
  }
  // The turns reach the motion record at the end of the frame; the roll is not touched.
  mouseSensitivity = 3;
  brush->Motion->RotateDataZ(0.25f);
  camera->MovementReset();
  camera->MouseLook(1, -1);
  camera->MovementUpdate(0);
  EXPECT_NEAR(brush->Motion->RotateData().y, 0.006f, 1e-6);
  EXPECT_NEAR(brush->Motion->RotateData().x, -0.006f, 1e-6);
  EXPECT_EQ(brush->Motion->RotateAxis().x, runtime::gCamera::kLookAxis);
  EXPECT_EQ(brush->Motion->RotateData().z, 0.25f);
}

TEST_F(Camera, AProductBeyondSixteenBitsIsAnOverflow) {
  mouseSensitivity = 3;
  camera->MouseLook(10922, 0);  // 32766 fits
  camera->MovementReset();
  try {
    camera->MouseLook(10923, 0);  // 32769 does not
    FAIL() << "expected an overflow";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrOverflow);
  }
  mouseSensitivity = 100000;  // the 32-bit product itself would overflow 16 bits by far
  EXPECT_THROW(camera->MouseLook(0, -30000), platform::RuntimeError);
}

TEST_F(Camera, AJumpRisesFallsAndLandsExactlyOnTheGroundWithTheSoundTwice) {
  const std::vector<float> heights = {15,  29,  42,  54,  65,  75,  84,  92,  99,  105, 110,
                                      114, 117, 119, 118, 117, 115, 112, 108, 103, 97,  90,
                                      82,  73,  63,  52,  40,  27,  13,  0,   0,   0};
  std::vector<bool> landingSound;
  for (size_t i = 0; i < heights.size(); ++i) {
    Frame(0, i == 0);
    ASSERT_FLOAT_EQ(Height(), heights[i]) << "frame " << i;
    landingSound.push_back(TakePlaying(player->PlayerSound4));
  }
  std::vector<bool> expected(heights.size(), false);
  expected[29] = expected[30] = true;  // the shortened step, then a step of 0
  EXPECT_EQ(landingSound, expected);
  EXPECT_EQ(camera->JumpCounter(), 0);
}

TEST_F(Camera, HoldingJumpClimbsFifteenAFrameThenTheRiseRunsOut) {
  for (int i = 0; i < 3; ++i) Frame(0, true);
  EXPECT_FLOAT_EQ(Height(), 45);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(Height(), 45 + 14 + 13);
}

TEST_F(Camera, ACraftAboveTheGroundWithNoJumpStartsFalling) {
  brush->SetPosition({0, 50.5f, 0}, false);
  Frame();
  EXPECT_FLOAT_EQ(Height(), 49.5f);
  EXPECT_EQ(camera->JumpCounter(), -1);
  // From a fractional height the shortened step still ends exactly on the ground, and stays.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(Height(), 0);
  EXPECT_EQ(camera->JumpCounter(), 0);
}

TEST_F(Camera, WhileDisabledNothingChangesAndTheBrushKeepsItsMotion) {
  camera->MoveForward();
  camera->MovementUpdate(0);
  camera->Enabled = false;
  camera->MovementReset();  // not gated
  camera->MoveForward();
  camera->MoveLeft();
  camera->MoveJump();
  camera->MouseLook(5, 5);
  camera->MovementUpdate(120);
  EXPECT_FLOAT_EQ(camera->pos().z, 0);
  EXPECT_FLOAT_EQ(camera->PendingTurnAngle().y, 0);
  EXPECT_EQ(camera->JumpCounter(), 0);
  EXPECT_FLOAT_EQ(camera->MoveSpeed(), 20);
  EXPECT_FLOAT_EQ(brush->Motion->Velocity().z, 20);  // still the last motion it was given
  brush->AdvanceBrush();
  world::Vector at;
  brush->GetPosition(at, false);
  EXPECT_FLOAT_EQ(at.z, 20);
}

TEST_F(Camera, TheChaseViewHangsBehindAndAboveTheCraftAndClipsAtTheViewDistance) {
  const auto& brushFrame = brush->Direct3DFrame();
  ASSERT_TRUE(camera->MountFrame());
  EXPECT_EQ(camera->MountFrame()->GetParent(), brushFrame);
  EXPECT_EQ(camera->ViewFrame()->GetParent(), camera->MountFrame());
  scene::Vector view = camera->ViewFrame()->GetPosition(camera->MountFrame().get());
  EXPECT_EQ(view, (scene::Vector{0, 20, -500}));
  ASSERT_TRUE(viewport);
  EXPECT_EQ(viewport->GetCamera(), camera->ViewFrame());
  EXPECT_FLOAT_EQ(viewport->GetBack(), 6000);
  EXPECT_TRUE(viewport->GetUniformScaling());
  EXPECT_EQ(viewport->GetWidth(), 320);
  EXPECT_EQ(viewport->GetHeight(), 240);

  // The pitch handed over by the brush tilts the mount, which swings the view around the craft.
  camera->AddRotation(static_cast<int>(scene::Combine::Before), 1, 0, 0, 0.5f);
  scene::Vector swung = camera->ViewFrame()->GetPosition(brushFrame.get());
  EXPECT_NEAR(swung.y * swung.y + swung.z * swung.z, 20 * 20 + 500 * 500, 1);
  EXPECT_GT(swung.y, 200);  // tilted down, the view rises behind the craft
  camera->Reset(brushFrame);
  EXPECT_NEAR(camera->ViewFrame()->GetPosition(brushFrame.get()).z, -500, 1e-3);

  camera->UnloadObject(brushFrame);
  EXPECT_FALSE(viewport);
  EXPECT_FALSE(camera->MountFrame());
  EXPECT_FALSE(camera->ViewFrame());
  EXPECT_EQ(brushFrame->GetChildCount(), 1);  // only the craft's model is left
  EXPECT_NO_THROW(camera->UnloadObject(brushFrame));
  EXPECT_THROW(camera->AddRotation(1, 1, 0, 0, 0.5f), platform::RuntimeError);
}

TEST_F(Camera, TheMountSitsAtTheCraftsCameraOffset) {
  camera->UnloadObject(brush->Direct3DFrame());
  player->CameraOffsetX = 3;
  player->CameraOffsetY = 40;
  player->CameraOffsetZ = -7;
  camera->LoadObject(brush->Direct3DFrame());
  EXPECT_EQ(camera->MountFrame()->GetPosition(brush->Direct3DFrame().get()),
            (scene::Vector{3, 40, -7}));
}

TEST_F(Camera, TheViewDistanceIsReadWhenTheCameraIsLoaded) {
  camera->UnloadObject(brush->Direct3DFrame());
  viewDistance = 12000;  // as a map file sets it before the world loads
  camera->LoadObject(brush->Direct3DFrame());
  EXPECT_FLOAT_EQ(viewport->GetBack(), 12000);
}

}  // namespace
