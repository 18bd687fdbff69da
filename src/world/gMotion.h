// How a brush moves: a per-tick displacement and up to three incremental rotations.
#pragma once
#include <cstdint>

#include "world/Vector.h"

namespace world {

// The record is not consumed by a tick: the same values apply at every tick until rewritten.
class gMotion {
 public:
  bool Moveable = false;
  bool OnGround = false;  // stored; nothing reads it

  bool GravityEffected() const { return gravityEffected_; }
  void SetGravityEffected(bool v) { gravityEffected_ = v; }
  int32_t duration() const { return duration_; }
  void Setduration(int32_t MilleSeconds) { duration_ = MilleSeconds; }

  void VelocityX(float v) { velocity_.x = v; }
  void VelocityY(float v) { velocity_.y = v; }
  void VelocityZ(float v) { velocity_.z = v; }
  // x is the axis component of the first rotation, y of the second, z of the third.
  void RotateAxisX(float v) { rotateAxis_.x = v; }
  void RotateAxisY(float v) { rotateAxis_.y = v; }
  void RotateAxisZ(float v) { rotateAxis_.z = v; }
  // Angles in radians, paired with the axis components above.
  void RotateDataX(float v) { rotateData_.x = v; }
  void RotateDataY(float v) { rotateData_.y = v; }
  void RotateDataZ(float v) { rotateData_.z = v; }

  Vector Velocity() const { return velocity_; }
  Vector RotateAxis() const { return rotateAxis_; }
  Vector RotateData() const { return rotateData_; }

 private:
  bool gravityEffected_ = false;
  int32_t duration_ = 0;
  Vector velocity_;
  Vector rotateAxis_;
  Vector rotateData_;
};

}  // namespace world
