// The camera: movement requests into the camera brush's motion, the chase view and the viewport.
#include "runtime/gCamera.h"

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "runtime/gPlayer.h"
#include "world/gBrush.h"
#include "world/gMotion.h"

namespace runtime {

// Turns one frame's requests into motion for the camera brush and keeps the frames of the chase
// view. Move and look calls add up in PendingMove, TurnAxis and TurnAngle; MovementUpdate then
// adjusts the speed, works out the vertical step from JumpCounter_ and the brush's height, and
// writes it all to the brush's motion. MovementReset has to come before each frame's requests, or
// the last frame's would be added again. LoadObject fills the viewport slot held by reference, and
// AddRotation and Reset raise until the mount exists.
gCamera::gCamera(const int32_t& mouseSensitivity, const float& viewDistance,
                 const std::shared_ptr<scene::Device>& device,
                 std::shared_ptr<scene::Viewport>& viewport, CameraBody& body)
    : MouseSensitivity(mouseSensitivity),
      ViewDistance(viewDistance),
      device_(device),
      RMViewport(viewport),
      body_(body) {}

gCamera::~gCamera() = default;

void gCamera::MoveLeft() {
  if (Enabled) PendingMove.x -= MoveSpeed_ * rules::three_d::kSidewaysShare;
}

void gCamera::MoveRight() {
  if (Enabled) PendingMove.x += MoveSpeed_ * rules::three_d::kSidewaysShare;
}

void gCamera::MoveForward() {
  if (Enabled) PendingMove.z += MoveSpeed_;
}

void gCamera::MoveBackward() {
  if (Enabled) PendingMove.z -= MoveSpeed_;
}

void gCamera::MoveJump() {
  if (Enabled) JumpCounter_ = kJumpSteps;
}

void gCamera::Look(int16_t movement, float& angle, float& axis) const {
  if (movement == 0) return;
  // The product is taken in 32 bits and then must fit 16: anything bigger is an overflow.
  const int64_t product = static_cast<int64_t>(movement) * MouseSensitivity;
  // The 64-bit product cannot wrap, so CInt sees its true size.
  const int16_t n = platform::CInt(static_cast<double>(product));
  // With sensitivity 2, a movement of -3 gives n = -6 and 7 steps, -0.0105 radians. Sensitivity 0
  // still gives one step in the direction of the movement; a negative one matches neither branch
  // and turns nothing.
  if (movement < 0 && n <= 0) {
    for (int32_t i = 0; i < 1 - n; ++i) angle -= kLookStep;
    // The same positive value serves both directions: the sign of the angle alone tells left from
    // right.
    axis = kLookAxis;
  } else if (movement > 0 && n >= 0) {
    for (int32_t i = 0; i < n + 1; ++i) angle += kLookStep;
    axis = kLookAxis;
  }
}

void gCamera::MouseLook(int16_t X, int16_t Y) {
  if (!Enabled) return;
  Look(X, TurnAngle.y, TurnAxis.y);
  Look(Y, TurnAngle.x, TurnAxis.x);
}

void gCamera::MovementReset() {
  PendingMove = {};
  TurnAxis = {};
  TurnAngle = {};
}

void gCamera::MovementUpdate(int16_t Z) {
  if (!Enabled) return;
  if (Z > 0) {
    // A speed of 20 passes through 22 and ends at 26; 166 becomes 168, and as 172 would pass the
    // limit it is set to 170.
    MoveSpeed_ += 2;
    if (MoveSpeed_ + 4 >= kMaxSpeed) {
      MoveSpeed_ = kMaxSpeed;
    } else {
      MoveSpeed_ += 4;
    }
  } else if (Z < 0) {
    if (MoveSpeed_ - 8 > kMinSpeed) {
      MoveSpeed_ -= 8;
    } else {
      MoveSpeed_ = kMinSpeed;
    }
  }

  world::gBrush* brush = body_.Brush();
  // The wheel has already changed the speed by now, but without a brush the jump counter stays
  // where it was.
  if (!brush || !brush->Motion) return;
  world::gMotion& motion = *brush->Motion;
  world::Vector at;
  brush->GetPosition(at, false);
  const float h = at.y;

  motion.VelocityX(PendingMove.x);
  motion.VelocityZ(PendingMove.z);
  if (JumpCounter_ > 0) {
    PendingMove.y = static_cast<float>(JumpCounter_);
    JumpCounter_ -= 1;
  }
  // Read after the count-down. On the last rising step it is already 0, so in the air the branch
  // for 0 below replaces the rise of 1 by a first fall of 1.
  const int32_t c = JumpCounter_;
  if (c < 0 && h + static_cast<float>(c) > 0) {
    // Falling: each step one unit longer than the last.
    PendingMove.y = static_cast<float>(c);
    JumpCounter_ = c - 1;
  } else if (c < 0) {
    // The step that would reach or pass the ground stops exactly on it. The counter keeps the
    // whole number; the step itself is the exact distance, so a craft at a fractional height
    // (a saved place) lands on the ground instead of rocking about it for ever.
    JumpCounter_ = platform::CLng(-h);
    // At height 2.25 with c = -4 the step is -2.25 and the counter becomes -2, which brings the
    // next frame, at height 0, here once more to set the counter to 0.
    PendingMove.y = -h;
    if (gPlayer* player = body_.Player()) player->PlayLanding();
  } else if (c == 0 && h != 0) {
    // Also starts the fall of a craft that was put in the air without a jump.
    JumpCounter_ = -1;
    PendingMove.y = -1;
  }
  motion.VelocityY(PendingMove.y);

  motion.RotateAxisX(TurnAxis.x);
  motion.RotateDataX(TurnAngle.x);
  motion.RotateAxisY(TurnAxis.y);
  motion.RotateDataY(TurnAngle.y);
}

void gCamera::LoadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  MountFrame_ = scene::Frame::Create(FR_Map);
  world::Vector offset;
  if (gPlayer* player = body_.Player())
    offset = {player->CameraOffsetX, player->CameraOffsetY, player->CameraOffsetZ};
  MountFrame_->SetPosition(FR_Map.get(), offset.x, offset.y, offset.z);
  ViewFrame_ = scene::Frame::Create(MountFrame_);
  const int width = device_ ? device_->GetWidth() : 0;
  const int height = device_ ? device_->GetHeight() : 0;
  RMViewport = scene::Viewport::Create(device_, ViewFrame_, 0, 0, width, height);
  // The setting is copied into the viewport here, so this class passes on a later change only at
  // the next LoadObject.
  RMViewport->SetBack(ViewDistance);
  RMViewport->SetUniformScaling(true);
  SetCameraDistance();
}

void gCamera::UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  if (!RMViewport) return;
  // Released from the outside in: the viewport before the frame it looks from, then the view frame
  // before the mount that is its parent.
  RMViewport.reset();
  if (MountFrame_) MountFrame_->DeleteChild(ViewFrame_);
  ViewFrame_.reset();
  if (FR_Map) FR_Map->DeleteChild(MountFrame_);
  MountFrame_.reset();
}

void gCamera::AddRotation(int Combine, float X, float Y, float Z, float Data) {
  if (!MountFrame_) platform::Raise(platform::kErrObjectNotSet);
  MountFrame_->AddRotation(static_cast<scene::Combine>(Combine), X, Y, Z, Data);
}

void gCamera::Reset(const std::shared_ptr<scene::Frame>& FR_Parent) {
  if (!MountFrame_) platform::Raise(platform::kErrObjectNotSet);
  MountFrame_->SetOrientation(FR_Parent.get(), {0, 0, 1}, {0, 1, 0});
  SetCameraDistance();
}

void gCamera::SetCameraDistance() {
  if (!ViewFrame_) platform::Raise(platform::kErrObjectNotSet);
  ViewFrame_->SetPosition(MountFrame_.get(), kViewX, kViewY, kViewZ);
}

}  // namespace runtime
