// A mesh: an ordered list of faces with a render quality, a name and a finalising Optimize.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/scene/Face.h"
#include "platform/scene/Visual.h"

namespace scene {

// Render quality bits: shade mode, lighting and fill, combined by addition.
enum Quality : int {
  kShadeFlat = 0,
  kShadeGouraud = 1,
  kShadeMask = 7,
  kLightOff = 0,
  kLightOn = 8,
  kLightMask = 56,
  kFillPoints = 0,
  kFillWireframe = 64,
  kFillSolid = 128,
  kFillMask = 448,
  kQualityGouraud = kFillSolid + kLightOn + kShadeGouraud,      // 137
  kQualityWireframe = kFillWireframe + kLightOff + kShadeFlat,  // 64
};

// The lower of two qualities, part by part: a device caps what each mesh asks for.
int CombineQuality(int a, int b);

class MeshBuilder : public Visual {
 public:
  // Opens a texture named inside a mesh file; may return null to leave the face untextured.
  using TextureLoader = std::function<std::shared_ptr<Texture>(const std::string& fileName)>;

  static std::shared_ptr<MeshBuilder> Create() {
    return std::shared_ptr<MeshBuilder>(new MeshBuilder());
  }
  ~MeshBuilder() override;
  MeshBuilder(const MeshBuilder&) = delete;
  MeshBuilder& operator=(const MeshBuilder&) = delete;

  // A face belongs to at most one mesh at a time in practice; adding the same face twice
  // adds it once.
  void AddFace(const std::shared_ptr<Face>& face);
  // Removing a face that is not in the mesh does nothing.
  void DeleteFace(const std::shared_ptr<Face>& face);
  int GetFaceCount() const { return static_cast<int>(faces_.size() + flat_.live); }
  // 0-based, the Face objects first, then the flat polygons (as copies); raises 9 outside the
  // range.
  std::shared_ptr<Face> GetFace(int index) const;
  // The Face objects only.
  const std::deque<std::shared_ptr<Face>>& Faces() const { return faces_; }
  // Every face in order: the Face objects, then copies of the flat polygons.
  std::vector<std::shared_ptr<Face>> AllFaces() const;

  // Polygons kept flat instead of as Face objects, so that a mesh of a million faces costs a few
  // array entries per face. They come after the Face objects in the mesh's order and draw like a
  // Face with the same vertices, texture coordinates, texture and material (no vertex normals).
  struct FlatPoint {
    float x, y, z, u, v;
  };
  struct Look {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Material> material;
    Color color = 0xFFFFFFFFu;
  };
  struct FlatFaces {
    std::vector<FlatPoint> points;  // the mesh's own copies
    // Points the mesh reads in place (ShareFlatPoints); `shared` says which array a polygon is in.
    std::shared_ptr<const std::vector<FlatPoint>> sharedPoints;
    std::vector<uint32_t> first, count, look;  // per polygon, by handle
    std::vector<uint8_t> removed, shared;      // per polygon, by handle
    std::vector<Look> looks;
    size_t live = 0;
    const FlatPoint* Points(uint32_t handle) const {
      return (shared[handle] ? sharedPoints->data() : points.data()) + first[handle];
    }
  };
  // Adds a polygon; the handle names it until DeleteFlatFace. Points lying in the shared array
  // are read there in place; any others are copied.
  uint32_t AddFlatFace(const FlatPoint* points, int count, const std::shared_ptr<Texture>& texture,
                       const std::shared_ptr<Material>& material);
  // Removing one already removed does nothing. When the last flat polygon goes, the mesh lets go
  // of their arrays and of the shared points, and handles count from 0 again.
  void DeleteFlatFace(uint32_t handle);
  // Points that later polygons may be read from in place, so that a world's million vertices
  // are not held twice. The owner may append to the array but must not change or drop a point
  // a polygon of the mesh uses (it copies such a polygon elsewhere first). Polygons read from an
  // earlier shared array are copied into the mesh before it is let go.
  void ShareFlatPoints(std::shared_ptr<const std::vector<FlatPoint>> points);
  // Room for that many more flat polygons and vertices, so that adding them in bulk allocates once.
  void ReserveFlat(size_t faces, size_t points);
  // A copy of the polygon as a Face object; changing it changes nothing in the mesh.
  std::shared_ptr<Face> FlatFace(uint32_t handle) const;
  const FlatFaces& Flat() const { return flat_; }

  void SetQuality(int quality);
  int GetQuality() const { return quality_; }
  void SetPerspective(bool on);
  bool GetPerspective() const { return perspective_; }

  // Applies to every face now in the mesh.
  void SetColor(Color color);
  void SetColorRGB(float r, float g, float b) { SetColor(CreateColorRGB(r, g, b)); }
  void SetTexture(const std::shared_ptr<Texture>& texture);
  void SetMaterial(const std::shared_ptr<Material>& material);

  // Multiplies every vertex position; face normals follow the new shape.
  void Scale(float sx, float sy, float sz);
  Box GetBox() const;

  // Marks the geometry as final: the renderer uploads it once and draws it in one batch per
  // texture. Later changes still show; they cost one more upload.
  void Optimize();
  bool IsOptimized() const { return optimized_; }

  // Reads or writes a .x mesh file. Texture names in the file go through loadTexture.
  // Raise 53 for a missing file and 5 for a file that cannot be read as a mesh.
  void Load(const std::string& path, const TextureLoader& loadTexture = {});
  void Save(const std::string& path) const;

  // This mesh's version: changes whenever the mesh or any of its faces changes. Only comparable
  // with the same mesh's earlier stamps (the renderer also checks that it is the same mesh).
  uint64_t GetStamp() const;

 private:
  friend class Face;
  MeshBuilder() = default;
  void Touch() { ++stamp_; }
  // Copies the polygons read from the shared points into the mesh and lets the array go.
  void CopySharedPoints();
  // A deque: the world takes faces away from the front, which a vector makes quadratic.
  std::deque<std::shared_ptr<Face>> faces_;
  std::unordered_set<const Face*>
      members_;  // the faces in faces_, so adding stays O(1) for big maps
  FlatFaces flat_;
  int quality_ = kQualityGouraud;
  bool perspective_ = false;
  bool optimized_ = false;
  // Faces tell their mesh of their changes, so a still scene costs nothing per frame however many
  // faces it has. A face that joined another mesh first tells that one only: a mesh that was
  // given one reads its faces' versions on every GetStamp from then on.
  mutable uint64_t stamp_ = 1;
  bool readsFaceVersions_ = false;
  mutable uint64_t faceVersions_ = 0;  // their sum at the last read
};

}  // namespace scene
