// A body of the world: origin, own frame and mesh (or the map mesh), faces, children, motion.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "world/PolygonMesh.h"
#include "world/Vector.h"

namespace scene {
class Frame;
}  // namespace scene

namespace world {

class WorldBase;
class gFace;
class gMotion;
class PlayerBody;

// A framed brush's faces draw into its own mesh (PolygonMesh); a map brush has none.
class gBrush : public PolygonMesh {
 public:
  // `world` (the gMap) gives the brush's faces and the brush its link to the camera.
  explicit gBrush(WorldBase* world);
  ~gBrush();

  float X = 0, Y = 0, z = 0;  // origin relative to the parent frame
  std::vector<std::shared_ptr<gBrush>> Brushes;
  std::vector<std::shared_ptr<gFace>> Faces;
  std::shared_ptr<PlayerBody> Player;
  std::shared_ptr<gMotion> Motion;  // dropped by UnloadObject of a framed brush
  bool CameraView = false;
  bool MapBrush = true;
  bool IsSolid = true;  // stored; nothing reads it

  float Density() const { return density_; }
  void SetDensity(float v) { density_ = v; }
  float Weight() const { return weight_; }
  void SetWeight(float v) { weight_ = v; }
  float Friction() const { return friction_; }
  void SetFriction(float v) { friction_ = v; }

  // A child brush inheriting MapBrush; a face with myParent = this and MapFace = MapBrush.
  std::shared_ptr<gBrush> CreateBrush();
  std::shared_ptr<gFace> CreateFace();
  // 1-based; raises 9 outside the faces.
  std::shared_ptr<gFace> Face(int32_t Index) const;

  // AddPoly, DeletePoly, AddFlatPoly and DeleteFlatPoly (PolygonMesh) go to the own mesh.

  // The own frame (the name is the old toolkit's for a frame): none for a map brush or before
  // LoadObject.
  const std::shared_ptr<scene::Frame>& Direct3DFrame() const { return frame_; }
  const std::shared_ptr<scene::MeshBuilder>& BrushMeshBuilder() const {
    return PolygonMeshBuilder();
  }

  void LoadObject(const std::shared_ptr<scene::Frame>& FR_Parent);
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Parent);

  // Relative to the parent frame, or to the world when Absolute. Without an own frame these
  // four do nothing (the out values stay as they were).
  void GetPosition(Vector& vPos, bool Absolute) const;
  void SetPosition(const Vector& vPos, bool Absolute);
  void GetOrientation(Vector& vDir, Vector& vUp, bool Absolute) const;
  void SetOrientation(const Vector& vDir, const Vector& vUp, bool Absolute);
  void GetRotation(Vector& vPos, float& tData, bool Absolute) const;

  // Forward (0,0,1), up (0,1,0), position (X, Y, z) relative to the parent. Needs the frame (91).
  void Reset();
  // One step: translation, then up to three rotations about the frame's own axes; zero values
  // write nothing. A camera-view brush with the camera enabled moves in its own axes, hands the
  // first rotation to the camera and stays upright. Needs the frame (91). Always false.
  bool MoveBrush(const Vector& vPos, const Vector& vRot, const Vector& vData);
  // MoveBrush by the motion record when Moveable, then every child, whether or not this moved.
  void AdvanceBrush();

 private:
  const scene::Frame* Reference(bool Absolute) const;
  WorldBase* world_;
  float density_ = 4.0f;
  float weight_ = 20.0f;
  float friction_ = 100.0f;
  std::shared_ptr<scene::Frame> parentFrame_;
  std::shared_ptr<scene::Frame> frame_;
};

}  // namespace world
