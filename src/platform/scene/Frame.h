// A node of the scene graph: a transform relative to its parent, children, visuals and lights.
#pragma once
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene/Light.h"
#include "platform/scene/Types.h"
#include "platform/scene/Visual.h"

namespace scene {

// Rules:
// - Children, visuals and lights keep insertion order and are indexed from 0 here.
// - A reference frame of nullptr means the frame's parent; pass the scene root for world
//   coordinates. A root frame's parent space is the world.
// - A parent owns its children; a child knows its parent weakly, so dropping the last
//   reference to a root releases the whole tree.
// - Background and fog are read from the root of the scene that is rendered.
class Frame : public std::enable_shared_from_this<Frame> {
 public:
  // A new frame, added as the last child of `parent` (null: a new root).
  static std::shared_ptr<Frame> Create(const std::shared_ptr<Frame>& parent = nullptr);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // --- tree ---
  std::shared_ptr<Frame> GetParent() const { return parent_.lock(); }
  // The topmost ancestor (the frame itself for a root).
  std::shared_ptr<Frame> GetScene();
  // Moves `child` here (last position), keeping its transform relative to its old parent.
  // Raises 5 when that would make a frame its own ancestor.
  void AddChild(const std::shared_ptr<Frame>& child);
  // Detaches `child`; it becomes a root. Deleting a frame that is not a child does nothing.
  void DeleteChild(const std::shared_ptr<Frame>& child);
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  const std::shared_ptr<Frame>& GetChild(int index) const;  // raises 9 outside the range
  // True when `ancestor` is this frame or one above it.
  bool IsUnder(const Frame* ancestor) const;

  // --- visuals and lights ---
  // Adding a visual that is already on the frame adds it once.
  void AddVisual(const std::shared_ptr<Visual>& visual);
  void DeleteVisual(const std::shared_ptr<Visual>& visual);
  int GetVisualCount() const { return static_cast<int>(visuals_.size()); }
  const std::shared_ptr<Visual>& GetVisual(int index) const;  // raises 9 outside the range
  void AddLight(const std::shared_ptr<Light>& light);
  void DeleteLight(const std::shared_ptr<Light>& light);
  int GetLightCount() const { return static_cast<int>(lights_.size()); }
  const std::shared_ptr<Light>& GetLight(int index) const;

  // --- transform ---
  void SetPosition(const Frame* reference, float x, float y, float z);
  void SetPosition(const Frame* reference, Vector v) { SetPosition(reference, v.x, v.y, v.z); }
  Vector GetPosition(const Frame* reference) const;
  // Turns the frame so that its +z points along `dir` and its +y along `up`, both in the
  // reference frame. The up direction wins: the result's +y is `up` normalised, and the
  // forward is `dir` with its part along `up` removed, so an upright correction gives up
  // exactly (0, 1, 0). The position stays. Raises 5 when dir is zero or parallel to up.
  void SetOrientation(const Frame* reference, Vector dir, Vector up);
  void GetOrientation(const Frame* reference, Vector& dir, Vector& up) const;
  // Rotation by `angle` radians about `axis` (normalised; a zero axis or angle does nothing
  // unless combine is Replace). Before turns about the frame's own axes.
  void AddRotation(Combine combine, float ax, float ay, float az, float angle);
  void AddScale(Combine combine, float sx, float sy, float sz);
  // The frame's orientation relative to the reference as one rotation: a unit axis and an
  // angle in 0..pi radians. No rotation gives axis (0, 0, 1) and angle 0.
  void GetRotation(const Frame* reference, Vector& axis, float& angle) const;

  // Transform to the parent's space (column vectors: parent point = local * point).
  const glm::mat4& GetLocalMatrix() const { return local_; }
  void SetLocalMatrix(const glm::mat4& m) { local_ = m; }
  // Transform to world space: the product of every ancestor's local transform.
  glm::mat4 GetWorldMatrix() const;

  // --- traversal and depth options ---
  enum Traversal : int { kRender = 1, kPick = 2 };
  void SetTraversalOptions(int options) { traversal_ = options; }
  int GetTraversalOptions() const { return traversal_; }
  void SetZbufferMode(int mode) { zbufferMode_ = mode; }
  int GetZbufferMode() const { return zbufferMode_; }

  // --- scene settings, read on the root being rendered ---
  void SetSceneBackground(Color color) { background_ = color; }
  void SetSceneBackgroundRGB(float r, float g, float b) { background_ = CreateColorRGB(r, g, b); }
  Color GetSceneBackground() const { return background_; }
  void SetSceneFogEnable(bool on) { fogEnable_ = on; }
  bool GetSceneFogEnable() const { return fogEnable_; }
  void SetSceneFogColor(Color color) { fogColor_ = color; }
  Color GetSceneFogColor() const { return fogColor_; }
  // Method 1 = per vertex (the only one drawn); mode 0 = linear from start to end.
  void SetSceneFogMethod(int method) { fogMethod_ = method; }
  int GetSceneFogMethod() const { return fogMethod_; }
  void SetSceneFogMode(int mode) { fogMode_ = mode; }
  int GetSceneFogMode() const { return fogMode_; }
  void SetSceneFogParams(float start, float end, float density);
  void GetSceneFogParams(float& start, float& end, float& density) const;

 private:
  Frame() = default;
  glm::mat4 ToReference(const Frame* reference) const;  // this frame's space -> reference space
  glm::mat4 ParentWorld() const;
  std::weak_ptr<Frame> parent_;
  std::vector<std::shared_ptr<Frame>> children_;
  std::vector<std::shared_ptr<Visual>> visuals_;
  std::vector<std::shared_ptr<Light>> lights_;
  glm::mat4 local_{1.0f};
  int traversal_ = kRender | kPick;
  int zbufferMode_ = 0;
  Color background_ = 0xFF000000u;
  bool fogEnable_ = false;
  Color fogColor_ = 0xFF000000u;
  int fogMethod_ = 1;
  int fogMode_ = 0;
  float fogStart_ = 1, fogEnd_ = 100, fogDensity_ = 1;
};

}  // namespace scene
