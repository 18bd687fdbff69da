// The loaded 3D world: its frame, the shared map mesh, the camera brush and every map object.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rm {
class Frame;
class Face;
class MeshBuilder;
}  // namespace rm

namespace world {

class gBrush;
class gFace;
class gLight;
class gMesh;
class SessionLinks;

// Life: created empty (frame under FR_Scene, camera brush, timer set to 1 ms and off) -> filled
// by the map reader through the Create operations -> LoadObject -> UnloadObject. A world is
// loaded at most once: UnloadObject drops the camera brush's motion record.
// The movement timer is modWorld::nRealTime when the host window has set it (none: no timer).
class gMap {
 public:
  // `links` reaches the session's camera, craft, console and frame loop; null: none of them.
  // It must outlive the world.
  explicit gMap(SessionLinks* links = nullptr);
  ~gMap();
  gMap(const gMap&) = delete;
  gMap& operator=(const gMap&) = delete;

  std::shared_ptr<gBrush> CreateBrush();
  std::shared_ptr<gLight> CreateLight();
  std::shared_ptr<gMesh> CreateMesh();
  // A loose face with MapFace true.
  std::shared_ptr<gFace> CreateFace();

  void AddPoly(const std::shared_ptr<rm::Face>& FE_Poly);
  void DeletePoly(const std::shared_ptr<rm::Face>& FE_Poly);

  const std::shared_ptr<rm::Frame>& Direct3DFrame() const { return FR_Map; }
  const std::shared_ptr<rm::MeshBuilder>& MapMeshBuilder() const { return mapMeshBuilder_; }
  const std::shared_ptr<gBrush>& CameraBrush() const { return cameraBrush_; }
  bool Loaded() const { return loaded_; }
  // 1-based; raises 9 outside the brushes.
  std::shared_ptr<gBrush> Brush(int32_t Index) const;

  const std::vector<std::shared_ptr<gBrush>>& Brushes() const { return brushes_; }
  const std::vector<std::shared_ptr<gLight>>& Lights() const { return lights_; }
  const std::vector<std::shared_ptr<gMesh>>& Meshes() const { return meshes_; }
  const std::vector<std::shared_ptr<gFace>>& Faces() const { return faces_; }

  // Loads faces, brushes, lights, meshes, then the camera brush with its craft and camera;
  // optimises the map mesh, starts the timer (each tick advances the camera brush) and enables
  // the camera. Errors propagate; objects stay where they were.
  void LoadObject();
  // The reverse; safe on a world that was never loaded. Empties the collections in the order
  // faces, brushes, lights, meshes, each from its first entry.
  void UnloadObject();
  // Draws or undraws every brush face by its Visible flag; loose map faces stay as they are.
  void ShowAllFaces();
  // Writes the map mesh to DataPath\Objects\Worlds\<FileName>.x. A name that would leave the
  // Data folder raises 75.
  void SaveMesh(const std::string& FileName);
  void LoadMesh(gMesh& Mesh);

  SessionLinks& Links() { return *links_; }

 private:
  std::shared_ptr<rm::Frame> FR_Map;
  std::shared_ptr<rm::MeshBuilder> mapMeshBuilder_;
  std::shared_ptr<gBrush> cameraBrush_;
  bool loaded_ = false;
  std::vector<std::shared_ptr<gBrush>> brushes_;
  std::vector<std::shared_ptr<gLight>> lights_;
  std::vector<std::shared_ptr<gMesh>> meshes_;
  std::vector<std::shared_ptr<gFace>> faces_;
  std::unique_ptr<SessionLinks> ownLinks_;
  SessionLinks* links_;
};

}  // namespace world
