// The camera: gathers each frame's movement requests into the camera brush's motion, and owns the
// chase view (a mount on the brush, a view frame behind and above it) and the viewport.
#pragma once
#include <cstdint>
#include <memory>

#include "rules/Limits.h"
#include "world/Vector.h"

namespace scene {
class Device;
class Frame;
class Viewport;
}  // namespace scene
namespace world {
class gBrush;
}

namespace runtime {

class gPlayer;

// What the camera drives. The camera brush and its craft belong to the world, which is made after
// the camera, so they are looked up when needed; either may be absent (no map loaded).
class CameraBody {
 public:
  virtual ~CameraBody() = default;
  virtual world::gBrush* Brush() = 0;
  virtual gPlayer* Player() = 0;
};

// Life: made disabled with speed 20 -> LoadObject on the camera brush's frame (the world does it,
// then enables it) -> each frame MovementReset, requests, MouseLook, MovementUpdate -> disabled and
// UnloadObject by the world -> dropped with the session.
// Coordinates of the brush: x right, y up, z forward; angles in radians. Ground level is y = 0.
class gCamera {
 public:
  // The speeds are the rules' (the score server's floors are worked out from them).
  static constexpr float kStartSpeed = rules::three_d::kStartSpeed;
  static constexpr float kMinSpeed = rules::three_d::kMinSpeed;
  static constexpr float kMaxSpeed = rules::three_d::kMaxSpeed;
  static constexpr int32_t kJumpSteps = rules::three_d::kJumpSteps;
  static constexpr float kLookStep = 0.0015f;  // radians per mouse step
  // The rotation axis component written with any non-zero angle: only its sign reaches the turn.
  static constexpr float kLookAxis = 0.00001f;
  // Where the view hangs relative to the mount: above and behind the craft.
  static constexpr float kViewX = 0, kViewY = 20, kViewZ = -500;

  // `mouseSensitivity` and `viewDistance` are the settings (read when used); `device` and
  // `viewport` are the display's device and the viewport slot this camera fills and empties.
  // All must outlive the camera.
  gCamera(const int32_t& mouseSensitivity, const float& viewDistance,
          const std::shared_ptr<scene::Device>& device, std::shared_ptr<scene::Viewport>& viewport,
          CameraBody& body);
  ~gCamera();
  gCamera(const gCamera&) = delete;
  gCamera& operator=(const gCamera&) = delete;

  // While false, the movement requests, MouseLook and MovementUpdate do nothing; the brush keeps
  // the motion it last received.
  bool Enabled = false;

  // One step sideways (half the speed) or forward and back (the speed), added to the pending move.
  void MoveLeft();
  void MoveRight();
  void MoveForward();
  void MoveBackward();
  // Starts (or restarts, even in the air) a rise of 15, 14, ... units a step.
  void MoveJump();

  float MoveSpeed() const { return MoveSpeed_; }
  void SetMoveSpeed(float cm) { MoveSpeed_ = cm; }  // no bounds check
  int32_t JumpCounter() const { return JumpCounter_; }

  // Mouse movement since the last frame (x right, y down) turns into pending yaw and pitch:
  // |n| + 1 steps of 0.0015 radians for n = movement x MouseSensitivity. A product beyond 16 bits
  // raises 6 (overflow) and ends the caller's input pass.
  void MouseLook(int16_t X, int16_t Y);
  // Clears the pending move and turns (not the jump or the speed). Works while disabled.
  void MovementReset();
  // The wheel's sign adjusts the speed (up: +6, at most 170; down: -8, at least 1); then the
  // pending move, the jump or fall step and the turns go into the camera brush's motion record.
  // Landing on the ground plays the craft's landing sound (also on the frame after, with a 0 step).
  void MovementUpdate(int16_t Z);

  // Builds the mount (at the craft's camera offset), the view frame and the viewport with the
  // view distance as its back clip. Platform failures raise; what was built stays.
  void LoadObject(const std::shared_ptr<scene::Frame>& FR_Map);
  // Releases the viewport and the frames; nothing when there is no viewport.
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map);
  // A rotation for the mount (the camera brush hands over its pitch). Raises 91 before LoadObject.
  void AddRotation(int Combine, float X, float Y, float Z, float Data);
  // Points the mount along +z with +y up relative to `FR_Parent`, then SetCameraDistance.
  void Reset(const std::shared_ptr<scene::Frame>& FR_Parent);
  // Puts the view frame at (0, 20, -500) relative to the mount.
  void SetCameraDistance();

  // The pending displacement (not a position).
  world::Vector pos() const { return PendingMove; }
  world::Vector PendingTurnAxis() const { return TurnAxis; }
  world::Vector PendingTurnAngle() const { return TurnAngle; }
  const std::shared_ptr<scene::Frame>& MountFrame() const { return MountFrame_; }
  const std::shared_ptr<scene::Frame>& ViewFrame() const { return ViewFrame_; }

 private:
  void Look(int16_t movement, float& angle, float& axis) const;

  const int32_t& MouseSensitivity;
  const float& ViewDistance;
  const std::shared_ptr<scene::Device>& device_;
  std::shared_ptr<scene::Viewport>& RMViewport;
  CameraBody& body_;
  std::shared_ptr<scene::Frame> MountFrame_;
  std::shared_ptr<scene::Frame> ViewFrame_;
  world::Vector PendingMove;
  int32_t JumpCounter_ = 0;
  float MoveSpeed_ = kStartSpeed;
  world::Vector TurnAxis;
  world::Vector TurnAngle;
};

}  // namespace runtime
