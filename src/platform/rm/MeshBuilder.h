// A mesh: an ordered list of faces with a render quality, a name and a finalising Optimize.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/rm/Face.h"
#include "platform/rm/Visual.h"

namespace rm {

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

  // A face belongs to at most one mesh at a time in practice; adding the same face twice
  // adds it once.
  void AddFace(const std::shared_ptr<Face>& face);
  // Removing a face that is not in the mesh does nothing.
  void DeleteFace(const std::shared_ptr<Face>& face);
  int GetFaceCount() const { return static_cast<int>(faces_.size()); }
  // 0-based; raises 9 outside the range.
  const std::shared_ptr<Face>& GetFace(int index) const;
  const std::deque<std::shared_ptr<Face>>& Faces() const { return faces_; }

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

  // Changes whenever the mesh or any of its faces changes.
  uint64_t GetStamp() const;

 private:
  MeshBuilder() : stamp_(NextStamp()) {}
  void Touch() { stamp_ = NextStamp(); }
  // A deque: the world takes faces away from the front, which a vector makes quadratic.
  std::deque<std::shared_ptr<Face>> faces_;
  std::unordered_set<const Face*>
      members_;  // the faces in faces_, so adding stays O(1) for big maps
  int quality_ = kQualityGouraud;
  bool perspective_ = false;
  bool optimized_ = false;
  uint64_t stamp_;
  mutable uint64_t facesStamp_ = 0;     // the newest face stamp at the last walk
  mutable uint64_t facesWalkedAt_ = 0;  // LastChangeStamp() at that walk
};

}  // namespace rm
