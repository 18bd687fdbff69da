// One textured polygon of the map, drawn into the world's map mesh or into its brush's mesh.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/MeshBuilder.h"
#include "world/Vector.h"

namespace scene {
class Face;
class Frame;
class Texture;
}  // namespace scene

namespace world {

class PolygonMesh;
class gTexture;

// x, y, z, nx, ny, nz, tu, tv; AddVertex fills only the position (texture coordinates live in
// the face's own list).
struct VertexRecord {
  float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, tu = 0, tv = 0;
};

// The vertices of many faces one after another; a face is a range of them. A big map keeps its
// millions of vertices in one array instead of two small vectors per face.
struct FaceGeometry {
  using Point = scene::MeshBuilder::FlatPoint;  // x, y, z, u, v
  std::vector<Point> points;
  // nx, ny, nz, tu, tv of the records written whole through gFace::SetVertex (rare); every
  // other record reads them as 0.
  std::unordered_map<uint32_t, std::array<float, 5>> extra;
};

class gFace {
 public:
  // `world` is the world's map mesh (the gMap), which a map face draws into; the creator sets
  // myParent and MapFace. A face made here keeps its vertices to itself; the world's own faces
  // share its geometry.
  explicit gFace(PolygonMesh* world);
  // A face of the world's own: its vertices go to `geometry`, its texture object is `texture`.
  gFace(PolygonMesh* world, FaceGeometry* geometry, std::shared_ptr<gTexture> texture);
  ~gFace();
  gFace(gFace&& other) noexcept;  // for the world's blocks, which reserve and never move
  gFace& operator=(gFace&&) = delete;

  // A big map has a million faces: the fields are ordered so that none is padded.
  std::shared_ptr<gTexture> Texture;
  // The owning brush (a gBrush), seen as the mesh its polygon goes into when not a map face; not
  // owned.
  PolygonMesh* myParent = nullptr;

  int32_t VertexCount() const { return static_cast<int32_t>(count_); }
  void AddVertex(float X, float Y, float z, float u, float v);
  // 0-based; raise 9 outside the vertices.
  VertexRecord Vertex(int32_t Index) const;
  void SetVertex(int32_t Index, const VertexRecord& record);
  void TexCoord(int32_t Index, float& u, float& v) const;

  // Resolves the texture through the visual cache (once for all faces of its file, through the
  // texture's handle), draws the face and marks it Visible.
  void LoadObject(const std::shared_ptr<scene::Frame>& FR_Brush);
  // Adds the polygon to the right mesh (as a flat polygon of it); a drawn face is left alone.
  void InitializeDraw();
  // Removes the polygon from its mesh; an undrawn face is left alone.
  void TerminateDraw();
  // Undraws and clears the face (texture, vertices, parent); it is not loaded again.
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Brush);

  // Read back from the platform face; raise 91 when the face is not drawn.
  void GetNormal(Vector& vn) const;
  void GetVertex(int32_t Index, Vector& vertex) const;

  // A copy of the polygon as its mesh holds it; none when the face is not drawn.
  std::shared_ptr<scene::Face> DrawFace() const;
  bool Drawn() const { return drawn_; }

 private:
  const FaceGeometry::Point& At(int32_t Index) const;
  // Copies the face's vertices to the end of its geometry and reads them there from now on.
  void MoveToEnd();
  // Where the polygon goes, by MapFace: the world's map mesh or the parent brush's.
  PolygonMesh* Owner() const { return MapFace ? world_ : myParent; }
  PolygonMesh* world_;
  FaceGeometry* geometry_;  // the world's shared one, or the face's own (ownsGeometry_)
  uint32_t first_ = 0, count_ = 0;
  uint32_t drawHandle_ = 0;  // the polygon's handle in its mesh while drawn

 public:
  bool MapFace = true;
  bool Visible = false;

 private:
  bool drawn_ = false;
  bool ownsGeometry_ = false;
};

}  // namespace world
