// Brush loading into frames, its faces and children, and one tick of movement.
#include "world/gBrush.h"

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/SessionLinks.h"
#include "world/UnloadInOrder.h"
#include "world/WorldBase.h"
#include "world/gFace.h"
#include "world/gMotion.h"

namespace world {

namespace {
scene::Vector ToRm(const Vector& v) { return {v.x, v.y, v.z}; }
Vector FromRm(const scene::Vector& v) { return {v.x, v.y, v.z}; }
bool NonZero(const Vector& v) { return v.x != 0 || v.y != 0 || v.z != 0; }
}  // namespace

gBrush::gBrush(WorldBase* world) : Motion(std::make_shared<gMotion>()), world_(world) {}

gBrush::~gBrush() = default;

std::shared_ptr<gBrush> gBrush::CreateBrush() {
  auto b = std::make_shared<gBrush>(world_);
  // Copied once: changing MapBrush on this brush later does not reach children already made.
  b->MapBrush = MapBrush;
  Brushes.push_back(b);
  return b;
}

std::shared_ptr<gFace> gBrush::CreateFace() {
  // Without a world the face keeps its own geometry, and its LoadObject raises 91 because it has
  // no world mesh.
  auto f = world_ ? world_->NewFace() : std::make_shared<gFace>(world_);
  f->myParent = this;
  f->MapFace = MapBrush;
  Faces.push_back(f);
  return f;
}

std::shared_ptr<gFace> gBrush::Face(int32_t Index) const {
  // With three faces, 1 to 3 are valid and map to entries 0 to 2. The check comes before the cast,
  // so 0 or a negative index cannot wrap to a huge one.
  if (Index < 1 || Index > static_cast<int32_t>(Faces.size()))
    platform::Raise(platform::kErrSubscript);
  return Faces[static_cast<size_t>(Index - 1)];
}

void gBrush::LoadObject(const std::shared_ptr<scene::Frame>& FR_Parent) {
  // The frame and mesh must exist before the faces load, since the faces draw into mesh_ straight
  // away. A map brush makes neither, so its children and faces are handed a null frame.
  if (!MapBrush) {
    parentFrame_ = FR_Parent;
    frame_ = scene::Frame::Create(FR_Parent);
    frame_->SetPosition(FR_Parent.get(), X, Y, z);
    mesh_ = scene::MeshBuilder::Create();
    mesh_->SetQuality(scene::kQualityGouraud);
    frame_->AddVisual(mesh_);
  }
  // Children hang under this brush's frame, so origins add up: with no rotation, a child at X = 5
  // in a brush at X = 10 stands at 15 from this brush's parent.
  for (const auto& child : Brushes) child->LoadObject(frame_);
  for (const auto& face : Faces) face->LoadObject(frame_);
}

void gBrush::UnloadObject(const std::shared_ptr<scene::Frame>& FR_Parent) {
  // Children and faces go first, while mesh_ is still there for the faces to take their polygons
  // out of. If one of them raises, the frame and mesh stay in place.
  UnloadInOrder(Brushes, frame_);
  UnloadInOrder(Faces, frame_);
  // The test on mesh_ makes a second call harmless. A map brush skips the block and so keeps its
  // Motion.
  if (!MapBrush && mesh_) {
    if (frame_) frame_->DeleteVisual(mesh_);
    mesh_.reset();
    // Without a given parent, the frame is detached from whatever parent it reports itself.
    if (FR_Parent) {
      FR_Parent->DeleteChild(frame_);
    } else if (frame_ && frame_->GetParent()) {
      frame_->GetParent()->DeleteChild(frame_);
    }
    frame_.reset();
    parentFrame_.reset();
    Motion.reset();
  }
}

const scene::Frame* gBrush::Reference(bool Absolute) const {
  // Uses frame_ unchecked, so callers must test it first, as each one here does.
  if (Absolute) return frame_->GetScene().get();
  return parentFrame_ ? parentFrame_.get() : nullptr;
}

void gBrush::GetPosition(Vector& vPos, bool Absolute) const {
  if (!frame_) return;
  vPos = FromRm(frame_->GetPosition(Reference(Absolute)));
}

void gBrush::SetPosition(const Vector& vPos, bool Absolute) {
  if (!frame_) return;
  frame_->SetPosition(Reference(Absolute), ToRm(vPos));
}

void gBrush::GetOrientation(Vector& vDir, Vector& vUp, bool Absolute) const {
  if (!frame_) return;
  scene::Vector d, u;
  frame_->GetOrientation(Reference(Absolute), d, u);
  vDir = FromRm(d);
  vUp = FromRm(u);
}

void gBrush::SetOrientation(const Vector& vDir, const Vector& vUp, bool Absolute) {
  if (!frame_) return;
  frame_->SetOrientation(Reference(Absolute), ToRm(vDir), ToRm(vUp));
}

void gBrush::GetRotation(Vector& vPos, float& tData, bool Absolute) const {
  if (!frame_) return;
  scene::Vector axis;
  frame_->GetRotation(Reference(Absolute), axis, tData);
  vPos = FromRm(axis);
}

void gBrush::Reset() {
  if (!frame_) platform::Raise(platform::kErrObjectNotSet);
  const scene::Frame* ref = Reference(false);
  frame_->SetOrientation(ref, {0, 0, 1}, {0, 1, 0});
  frame_->SetPosition(ref, X, Y, z);
}

bool gBrush::MoveBrush(const Vector& vPos, const Vector& vRot, const Vector& vData) {
  if (!frame_) platform::Raise(platform::kErrObjectNotSet);
  const scene::Frame* parent = Reference(false);
  // Read before anything is written, so the translation starts from where the step began.
  const scene::Vector p = frame_->GetPosition(parent);
  const bool cameraBody = CameraView && world_ && world_->Links().CameraEnabled();

  if (NonZero(vPos)) {
    if (cameraBody) {
      // Relative to itself: z runs along the brush's own heading.
      frame_->SetPosition(frame_.get(), ToRm(vPos));
    } else {
      // Runs along the parent's axes whatever the heading: from (1, 0, 5), a vPos of (0, 0, 2)
      // leads to (1, 0, 7).
      frame_->SetPosition(parent, p.x + vPos.x, p.y + vPos.y, p.z + vPos.z);
    }
  }

  // Either vector alone is enough to enter, so an axis with zero angles still goes through the
  // calls below, and for a camera body through the upright correction.
  if (NonZero(vRot) || NonZero(vData)) {
    const auto before = scene::Combine::Before;
    if (cameraBody) {
      // The pitch tilts the camera's mount; the body itself only turns and stays upright.
      world_->Links().CameraAddRotation(static_cast<int>(before), vRot.x, 0, 0, vData.x);
      frame_->AddRotation(before, 0, vRot.y, 0, vData.y);
      frame_->AddRotation(before, 0, 0, vRot.z, vData.z);
      scene::Vector dir, up;
      frame_->GetOrientation(parent, dir, up);
      // The heading is kept as the turns left it, but up is set back to the parent's y axis. This
      // drops the roll that the z rotation just added.
      frame_->SetOrientation(parent, dir, {0, 1, 0});
    } else {
      // Each axis component is paired with its own angle, vRot.x with vData.x and so on. The order
      // x, y, z is part of the result, because rotations about different axes do not commute.
      frame_->AddRotation(before, vRot.x, 0, 0, vData.x);
      frame_->AddRotation(before, 0, vRot.y, 0, vData.y);
      frame_->AddRotation(before, 0, 0, vRot.z, vData.z);
    }
  }
  return false;
}

void gBrush::AdvanceBrush() {
  // Motion is null once a framed brush is unloaded. A Moveable brush must have its frame:
  // MoveBrush raises 91 without one, and the children below would then not be advanced.
  if (Motion && Motion->Moveable)
    MoveBrush(Motion->Velocity(), Motion->RotateAxis(), Motion->RotateData());
  // A child moves relative to this brush's frame, so it is carried along by the move above and
  // adds its own motion to that.
  for (const auto& child : Brushes) child->AdvanceBrush();
}

}  // namespace world
