// A mesh: ordered faces, render quality, name and scale.
#include "platform/rm/MeshBuilder.h"

#include <algorithm>

#include "platform/RuntimeError.h"

namespace rm {

// Keeps a mesh's faces in an ordered list beside a set of the same pointers; AddFace and
// DeleteFace change both together. Colour, texture, material and scale are pushed into the faces
// present at the call, while quality and perspective stay on the mesh. The mesh has its own stamp
// and each face has another, and GetStamp joins them into one value.
int CombineQuality(int a, int b) {
  // Each part is masked in place, so the minimum is taken per part: 137 (128 + 8 + 1) with 64
  // gives 0 | 0 | 64 = 64.
  return std::min(a & kShadeMask, b & kShadeMask) | std::min(a & kLightMask, b & kLightMask) |
         std::min(a & kFillMask, b & kFillMask);
}

void MeshBuilder::AddFace(const std::shared_ptr<Face>& face) {
  if (!face) platform::Raise(platform::kErrObjectNotSet, "MeshBuilder", "No face");
  if (!members_.insert(face.get()).second) return;
  faces_.push_back(face);
  Touch();
}

void MeshBuilder::DeleteFace(const std::shared_ptr<Face>& face) {
  if (members_.erase(face.get()) == 0) return;
  // The set has just confirmed the face is listed, so find cannot return end(), which erase must
  // not be given.
  faces_.erase(std::find(faces_.begin(), faces_.end(), face));
  Touch();
}

const std::shared_ptr<Face>& MeshBuilder::GetFace(int index) const {
  if (index < 0 || index >= GetFaceCount())
    platform::Raise(platform::kErrSubscript, "MeshBuilder", "Face index out of range");
  return faces_[static_cast<size_t>(index)];
}

void MeshBuilder::SetQuality(int quality) {
  quality_ = quality;
  Touch();
}

void MeshBuilder::SetPerspective(bool on) {
  perspective_ = on;
  Touch();
}

void MeshBuilder::SetColor(Color color) {
  for (auto& f : faces_) f->SetColor(color);
  Touch();
}

void MeshBuilder::SetTexture(const std::shared_ptr<Texture>& texture) {
  for (auto& f : faces_) f->SetTexture(texture);
  Touch();
}

void MeshBuilder::SetMaterial(const std::shared_ptr<Material>& material) {
  for (auto& f : faces_) f->SetMaterial(material);
  Touch();
}

void MeshBuilder::Scale(float sx, float sy, float sz) {
  for (auto& f : faces_) {
    for (int i = 0; i < f->GetVertexCount(); ++i) {
      const Vector p = f->GetVertex(i);
      f->SetVertex(i, p.x * sx, p.y * sy, p.z * sz);
    }
  }
  Touch();
}

Box MeshBuilder::GetBox() const {
  Box box;
  bool first = true;
  for (const auto& f : faces_) {
    for (int i = 0; i < f->GetVertexCount(); ++i) {
      const Vector p = f->GetVertex(i);
      // The first vertex seeds both corners, so a mesh away from the origin gets a tight box.
      // Without vertices the box stays as constructed.
      if (first) {
        box.min = box.max = p;
        first = false;
        continue;
      }
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
  }
  return box;
}

void MeshBuilder::Optimize() {
  optimized_ = true;
  Touch();
}

uint64_t MeshBuilder::GetStamp() const {
  // The faces are walked again only when something changed since the last walk: a still scene
  // costs nothing per frame, however many faces the mesh has.
  const uint64_t last = LastChangeStamp();
  // A change to anything that draws from the shared counter causes a new walk, not just one in
  // this mesh.
  if (facesWalkedAt_ != last) {
    facesStamp_ = 0;
    for (const auto& f : faces_) facesStamp_ = std::max(facesStamp_, f->GetStamp());
    facesWalkedAt_ = last;
  }
  return std::max(stamp_, facesStamp_);
}

}  // namespace rm
