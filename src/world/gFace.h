// One textured polygon of the map, drawn into the world's map mesh or into its brush's mesh.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "world/Vector.h"

namespace rm {
class Face;
class Frame;
}  // namespace rm

namespace world {

class gMap;
class gBrush;
class gTexture;

// x, y, z, nx, ny, nz, tu, tv; AddVertex fills only the position (texture coordinates live in
// the face's own list).
struct VertexRecord {
  float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, tu = 0, tv = 0;
};

class gFace {
 public:
  // `world` is the map whose mesh a map face draws into; the creator sets myParent and MapFace.
  explicit gFace(gMap* world);
  ~gFace();

  gBrush* myParent = nullptr;  // the owning brush; not owned
  std::shared_ptr<gTexture> Texture;
  bool MapFace = true;
  bool Visible = false;

  int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  void AddVertex(float X, float Y, float z, float u, float v);
  // 0-based; raise 9 outside the vertices.
  VertexRecord Vertex(int32_t Index) const;
  void SetVertex(int32_t Index, const VertexRecord& record);
  void TexCoord(int32_t Index, float& u, float& v) const;

  // Resolves the texture through the visual cache, draws the face and marks it Visible.
  void LoadObject(const std::shared_ptr<rm::Frame>& FR_Brush);
  // Builds the platform face and adds it to the right mesh; a drawn face is left alone.
  void InitializeDraw();
  // Removes the platform face from its mesh; an undrawn face is left alone.
  void TerminateDraw();
  // Undraws and clears the face (texture, vertices, parent); it is not loaded again.
  void UnloadObject(const std::shared_ptr<rm::Frame>& FR_Brush);

  // Read back from the platform face; raise 91 when the face is not drawn.
  void GetNormal(Vector& vn) const;
  void GetVertex(int32_t Index, Vector& vertex) const;

  const std::shared_ptr<rm::Face>& DrawFace() const { return drawFace_; }
  bool Drawn() const { return drawn_; }

 private:
  gMap* world_;
  std::vector<VertexRecord> vertices_;
  std::vector<std::pair<float, float>> texCoords_;
  std::shared_ptr<rm::Face> drawFace_;
  bool drawn_ = false;
};

}  // namespace world
