// Scene graph nodes: tree upkeep and transforms relative to any frame.
#include "platform/scene/Frame.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "platform/toolkit/RuntimeError.h"

namespace scene {
namespace {

// Links nodes into a tree and keeps for each a single matrix, local_, that maps its space to its
// parent's. World and relative transforms are worked out on demand by walking up the parents, so
// no cached result goes stale when an ancestor moves. Setters that take a reference frame bring
// their arguments into parent space with ReferenceToParent and then write columns of local_;
// getters read through ToReference. A parent's child list and the child's weak parent link must
// change together.
template <class T>
const T& Item(const std::vector<T>& items, int index, const char* what) {
  if (index < 0 || index >= static_cast<int>(items.size()))
    platform::Raise(platform::kErrSubscript, "Frame", std::string(what) + " index out of range");
  return items[static_cast<size_t>(index)];
}

template <class T>
void AddOnce(std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item,
             const char* what) {
  if (!item) platform::Raise(platform::kErrObjectNotSet, "Frame", std::string("No ") + what);
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

template <class T>
void Remove(std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item) {
  auto it = std::find(items.begin(), items.end(), item);
  if (it != items.end()) items.erase(it);
}

// A scale that accumulated rounding from many rotations still counts as 1, so an
// orientation set from unit vectors reads back exactly.
float AxisScale(const glm::vec4& column) {
  const float s = glm::length(glm::vec3(column));
  return std::fabs(s - 1.0f) < 1e-4f ? 1.0f : s;
}

}  // namespace

std::shared_ptr<Frame> Frame::Create(const std::shared_ptr<Frame>& parent) {
  std::shared_ptr<Frame> frame(new Frame());
  if (parent) {
    frame->parent_ = parent;
    parent->children_.push_back(frame);
  }
  return frame;
}

Frame::~Frame() = default;

std::shared_ptr<Frame> Frame::GetScene() {
  std::shared_ptr<Frame> f = shared_from_this();
  while (auto p = f->GetParent()) f = p;
  return f;
}

bool Frame::IsUnder(const Frame* ancestor) const {
  if (!ancestor) return false;
  const Frame* f = this;
  // Keeps the locked parent alive while f points at it, since parent_ alone owns nothing.
  std::shared_ptr<Frame> hold;
  while (f) {
    if (f == ancestor) return true;
    hold = f->parent_.lock();
    f = hold.get();
  }
  return false;
}

void Frame::AddChild(const std::shared_ptr<Frame>& child) {
  if (!child) platform::Raise(platform::kErrObjectNotSet, "Frame", "No frame");
  // Also catches a frame added to itself, as IsUnder counts a frame as under itself. A cycle would
  // make GetScene and GetWorldMatrix run without end.
  if (IsUnder(child.get()))
    platform::Raise(platform::kErrInvalidCall, "Frame", "A frame cannot be its own ancestor");
  // The argument may be a reference into the old parent's list, as GetChild returns; this copy
  // stays valid once that entry is erased.
  std::shared_ptr<Frame> keep = child;
  if (auto old = child->GetParent()) Remove(old->children_, keep);
  child->parent_ = shared_from_this();
  children_.push_back(keep);
}

void Frame::DeleteChild(const std::shared_ptr<Frame>& child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  std::shared_ptr<Frame> keep = child;
  children_.erase(it);
  keep->parent_.reset();
}

const std::shared_ptr<Frame>& Frame::GetChild(int index) const {
  return Item(children_, index, "Child");
}

void Frame::AddVisual(const std::shared_ptr<Visual>& visual) {
  AddOnce(visuals_, visual, "visual");
}
void Frame::DeleteVisual(const std::shared_ptr<Visual>& visual) { Remove(visuals_, visual); }
const std::shared_ptr<Visual>& Frame::GetVisual(int index) const {
  return Item(visuals_, index, "Visual");
}
void Frame::AddLight(const std::shared_ptr<Light>& light) { AddOnce(lights_, light, "light"); }
void Frame::DeleteLight(const std::shared_ptr<Light>& light) { Remove(lights_, light); }
const std::shared_ptr<Light>& Frame::GetLight(int index) const {
  return Item(lights_, index, "Light");
}

glm::mat4 Frame::ParentWorld() const {
  auto p = parent_.lock();
  return p ? p->GetWorldMatrix() : glm::mat4(1.0f);
}

// Recurses to the root. The parent stands on the left because points are columns and local_ acts
// first.
glm::mat4 Frame::GetWorldMatrix() const { return ParentWorld() * local_; }

glm::mat4 Frame::ToReference(const Frame* reference) const {
  auto p = parent_.lock();
  // The common cases stay exact: no inverse, no product.
  if (!reference || reference == p.get()) return local_;
  if (reference == this) return glm::mat4(1.0f);
  return glm::inverse(reference->GetWorldMatrix()) * GetWorldMatrix();
}

// Maps the reference frame's space into this frame's parent space.
static glm::mat4 ReferenceToParent(const Frame& self, const Frame* reference) {
  auto p = self.GetParent();
  if (!reference || reference == p.get()) return glm::mat4(1.0f);
  // Relative to itself a frame moves along its own axes: SetPosition(self, 0, 0, 1) on an
  // unrotated, unscaled frame at (5, 0, 0) puts it at (5, 0, 1).
  if (reference == &self) return self.GetLocalMatrix();
  const glm::mat4 parentWorld = p ? p->GetWorldMatrix() : glm::mat4(1.0f);
  return glm::inverse(parentWorld) * reference->GetWorldMatrix();
}

void Frame::SetPosition(const Frame* reference, float x, float y, float z) {
  const glm::vec4 q = ReferenceToParent(*this, reference) * glm::vec4(x, y, z, 1.0f);
  local_[3] = glm::vec4(glm::vec3(q), 1.0f);
}

Vector Frame::GetPosition(const Frame* reference) const {
  const glm::vec4 q = ToReference(reference)[3];
  return {q.x, q.y, q.z};
}

void Frame::SetOrientation(const Frame* reference, Vector dir, Vector up) {
  // The 3x3 part drops the translation, since directions must turn but not shift.
  const glm::mat3 m(ReferenceToParent(*this, reference));
  const glm::vec3 d = m * glm::vec3(dir.x, dir.y, dir.z);
  const glm::vec3 u = m * glm::vec3(up.x, up.y, up.z);
  const float ul = glm::length(u);
  // x = up x forward in this left-handed frame.
  const glm::vec3 side = glm::cross(u, d);
  const float sl = glm::length(side);
  // sl is |u||d| times the sine of the angle between them, so the limit does not depend on the
  // lengths. The test must come before the divisions below.
  if (ul == 0 || glm::length(d) == 0 || sl <= 1e-6f * ul * glm::length(d))
    platform::Raise(platform::kErrInvalidCall, "Frame",
                    "Direction and up must be non-zero and not parallel");
  const glm::vec3 y = u / ul;
  const glm::vec3 x = side / sl;
  // x and y are unit and perpendicular, so z needs no normalising. For up (0, 1, 0) and dir (0, 1,
  // 1), side is (1, 0, 0) and z becomes (0, 0, 1): the tilt is gone.
  const glm::vec3 z = glm::cross(x, y);
  // The old scales are read before the columns that hold them are overwritten.
  const float sx = AxisScale(local_[0]), sy = AxisScale(local_[1]), sz = AxisScale(local_[2]);
  local_[0] = glm::vec4(x * sx, 0.0f);
  local_[1] = glm::vec4(y * sy, 0.0f);
  local_[2] = glm::vec4(z * sz, 0.0f);
}

void Frame::GetOrientation(const Frame* reference, Vector& dir, Vector& up) const {
  const glm::mat4 m = ToReference(reference);
  const glm::vec3 d = glm::normalize(glm::vec3(m[2]));
  const glm::vec3 u = glm::normalize(glm::vec3(m[1]));
  dir = {d.x, d.y, d.z};
  up = {u.x, u.y, u.z};
}

void Frame::AddRotation(Combine combine, float ax, float ay, float az, float angle) {
  const glm::vec3 axis(ax, ay, az);
  const float len = glm::length(axis);
  glm::mat4 r(1.0f);
  if (len > 0 && angle != 0) {
    r = glm::rotate(glm::mat4(1.0f), angle, axis / len);
  } else if (combine != Combine::Replace) {
    // No turn to add, so local_ keeps its exact values; Replace goes on and sets the identity.
    return;
  }
  switch (combine) {
    case Combine::Replace:
      // Drops position and scale too, so a position has to be set afterwards.
      local_ = r;
      break;
    case Combine::Before:
      local_ = local_ * r;
      break;
    case Combine::After:
      // Turns in parent space, so the position swings round the parent's origin as well.
      local_ = r * local_;
      break;
  }
}

void Frame::AddScale(Combine combine, float sx, float sy, float sz) {
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(sx, sy, sz));
  switch (combine) {
    case Combine::Replace:
      local_ = s;
      break;
    case Combine::Before:
      local_ = local_ * s;
      break;
    case Combine::After:
      // Scales the position too: a frame at (1, 0, 0) scaled by 2 moves to (2, 0, 0), while Before
      // leaves it in place.
      local_ = s * local_;
      break;
  }
}

void Frame::GetRotation(const Frame* reference, Vector& axis, float& angle) const {
  const glm::mat4 m = ToReference(reference);
  glm::mat3 r(m);
  // quat_cast expects a pure rotation, so scale is divided out of the columns; a zero column is
  // left alone to avoid dividing by zero.
  for (int i = 0; i < 3; ++i) {
    const float l = glm::length(r[i]);
    if (l > 0) r[i] /= l;
  }
  glm::quat q = glm::quat_cast(r);
  // q and -q are the same rotation; w >= 0 picks the one with an angle of at most pi.
  if (q.w < 0) q = -q;
  const glm::vec3 v(q.x, q.y, q.z);
  const float s = glm::length(v);
  if (s < 1e-7f) {
    axis = {0, 0, 1};
    angle = 0;
    return;
  }
  // A quarter turn has s and w both about 0.707: atan2 gives pi/4, doubled to pi/2.
  angle = 2.0f * std::atan2(s, std::min(q.w, 1.0f));
  axis = {v.x / s, v.y / s, v.z / s};
}

void Frame::SetSceneFogParams(float start, float end, float density) {
  fogStart_ = start;
  fogEnd_ = end;
  fogDensity_ = density;
}

void Frame::GetSceneFogParams(float& start, float& end, float& density) const {
  start = fogStart_;
  end = fogEnd_;
  density = fogDensity_;
}

}  // namespace scene
