// The loaded 3D world: its frame, the shared map mesh, the camera brush and every map object.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/MeshBuilder.h"
#include "world/WorldBase.h"

namespace scene {
class Frame;
}  // namespace scene

namespace world {

class gBrush;
class gFace;
class gLight;
class gMesh;
class gTexture;
class SessionLinks;
struct WorldContext;

// Life: created empty (frame under the context's FR_Scene, camera brush) -> filled by the map
// reader through the Create operations -> LoadObject -> UnloadObject. A world is loaded at most
// once: UnloadObject drops the camera brush's motion record. The session that owns the world
// calls Tick from its movement timer while the world is loaded.
class gMap : public WorldBase {
 public:
  // The context's links reach the session's camera, craft, console and frame loop; null: none
  // of them. They must outlive the world; the rest of the context is copied.
  explicit gMap(const WorldContext& context);
  ~gMap();
  gMap(const gMap&) = delete;
  gMap& operator=(const gMap&) = delete;

  std::shared_ptr<gBrush> CreateBrush();
  std::shared_ptr<gLight> CreateLight();
  std::shared_ptr<gMesh> CreateMesh();
  // A loose face with MapFace true.
  std::shared_ptr<gFace> CreateFace();
  // The same, on a texture object that other faces of this world already use (the map reader's
  // later faces of one name): no texture object of its own.
  std::shared_ptr<gFace> CreateFace(std::shared_ptr<gTexture> texture);
  // Room for about that many more faces and vertices (the map reader's guess from a text's size):
  // room never used costs address space, not memory.
  void ReserveFaces(size_t faces, size_t vertices);

  // AddPoly, DeletePoly, AddFlatPoly and DeleteFlatPoly (PolygonMesh) go to the map mesh.

  // The world's own frame, FR_Map (the name is the old toolkit's for a frame).
  const std::shared_ptr<scene::Frame>& Direct3DFrame() const { return FR_Map; }
  const std::shared_ptr<scene::MeshBuilder>& MapMeshBuilder() const { return PolygonMeshBuilder(); }
  const std::shared_ptr<gBrush>& CameraBrush() const { return cameraBrush_; }
  bool Loaded() const { return loaded_; }
  // 1-based; raises 9 outside the brushes.
  std::shared_ptr<gBrush> Brush(int32_t Index) const;

  const std::vector<std::shared_ptr<gBrush>>& Brushes() const { return brushes_; }
  const std::vector<std::shared_ptr<gLight>>& Lights() const { return lights_; }
  const std::vector<std::shared_ptr<gMesh>>& Meshes() const { return meshes_; }
  const std::vector<std::shared_ptr<gFace>>& Faces() const { return faces_; }

  // Loads faces, brushes, lights, meshes, then the camera brush with its craft and camera;
  // optimises the map mesh and enables the camera. Errors propagate; objects stay where they were.
  void LoadObject();
  // One step of the loaded world (the session's movement timer, every 1 ms): advances the camera
  // brush. Does nothing while the world is not loaded.
  void Tick();
  // The reverse; safe on a world that was never loaded. Empties the collections in the order
  // faces, brushes, lights, meshes, each from its first entry.
  void UnloadObject();
  // Draws or undraws every brush face by its Visible flag; loose map faces stay as they are.
  void ShowAllFaces();
  // Writes the map mesh to the context's DataPath\Objects\Worlds\<FileName>.x. A name that would
  // leave the Data folder raises 75.
  void SaveMesh(const std::string& FileName);
  // Places the mesh object with the visual cache's model of its file (loaded on first use).
  void LoadMesh(gMesh& Mesh);

  // Links() and Context() come from WorldBase.

 private:
  std::shared_ptr<scene::Frame> FR_Map;
  std::shared_ptr<gBrush> cameraBrush_;
  bool loaded_ = false;
  std::vector<std::shared_ptr<gBrush>> brushes_;
  std::vector<std::shared_ptr<gLight>> lights_;
  std::vector<std::shared_ptr<gMesh>> meshes_;
  std::vector<std::shared_ptr<gFace>> faces_;
};

}  // namespace world
