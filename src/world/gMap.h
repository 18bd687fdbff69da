// The loaded 3D world: its frame, the shared map mesh, the camera brush and every map object.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/MeshBuilder.h"

namespace rm {
class Frame;
}  // namespace rm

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
class gMap {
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
  // A face of this world that no collection holds yet (gBrush::CreateFace takes it): its vertices
  // go to the world's shared geometry, and it and its texture object come from blocks of many.
  std::shared_ptr<gFace> NewFace();
  // A texture object from the world's blocks.
  std::shared_ptr<gTexture> NewTexture();
  // Room for about that many more faces and vertices (the map reader's guess from a text's size):
  // room never used costs address space, not memory.
  void ReserveFaces(size_t faces, size_t vertices);

  void AddPoly(const std::shared_ptr<rm::Face>& FE_Poly);
  void DeletePoly(const std::shared_ptr<rm::Face>& FE_Poly);
  // A polygon kept flat in the mesh (how faces draw); the handle is the mesh's.
  uint32_t AddFlatPoly(const rm::MeshBuilder::FlatPoint* points, int count,
                       const std::shared_ptr<rm::Texture>& texture,
                       const std::shared_ptr<rm::Material>& material);
  void DeleteFlatPoly(uint32_t handle);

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
  void LoadMesh(gMesh& Mesh);

  SessionLinks& Links() { return *links_; }
  const WorldContext& Context() const { return *context_; }

 private:
  // NewFace on a given texture object.
  std::shared_ptr<gFace> NewFace(std::shared_ptr<gTexture> texture);
  std::shared_ptr<rm::Frame> FR_Map;
  std::shared_ptr<rm::MeshBuilder> mapMeshBuilder_;
  std::shared_ptr<gBrush> cameraBrush_;
  bool loaded_ = false;
  std::vector<std::shared_ptr<gBrush>> brushes_;
  std::vector<std::shared_ptr<gLight>> lights_;
  std::vector<std::shared_ptr<gMesh>> meshes_;
  std::vector<std::shared_ptr<gFace>> faces_;
  struct FaceStore;
  struct TextureStore;
  void ShareVertices();
  std::shared_ptr<FaceStore> faceStore_;
  std::shared_ptr<TextureStore> textureStore_;
  std::unique_ptr<WorldContext> context_;
  std::unique_ptr<SessionLinks> ownLinks_;
  SessionLinks* links_;
};

}  // namespace world
