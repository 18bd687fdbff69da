// A mesh: ordered faces, render quality, name and scale.
#include "platform/scene/MeshBuilder.h"

#include <algorithm>
#include <functional>

#include "platform/toolkit/RuntimeError.h"

namespace scene {

// Holds a mesh in two stores: Face objects in faces_, and flat polygons in parallel arrays indexed
// by handle, whose points lie in the mesh's own array or in a shared one. Face indexes run over
// the objects first, then over the flat polygons not removed. Edits to what is drawn end in Touch,
// which moves the stamp that GetStamp returns, so a reader finds changes by comparing stamps. A
// face reports its changes to one mesh through mesh_; another mesh holding it sums face versions
// instead.
int CombineQuality(int a, int b) {
  // Parts are compared separately: 129 (fill 128, light 0, shade 1) with 72 (64, 8, 0) gives 64,
  // where a plain minimum would give 72.
  return std::min(a & kShadeMask, b & kShadeMask) | std::min(a & kLightMask, b & kLightMask) |
         std::min(a & kFillMask, b & kFillMask);
}

// A face's change is its mesh's change too. Here rather than in Face.cpp, so that a face's file
// needs no mesh: the mesh includes the face, never the other way round.
void Face::Touch() {
  ++version_;
  if (mesh_) mesh_->Touch();
}

MeshBuilder::~MeshBuilder() {
  // The faces may live on (the world holds them): none may tell a mesh that is gone.
  for (const auto& f : faces_)
    if (f->mesh_ == this) f->mesh_ = nullptr;
}

void MeshBuilder::AddFace(const std::shared_ptr<Face>& face) {
  if (!face) platform::Raise(platform::kErrObjectNotSet, "MeshBuilder", "No face");
  // The set insert is the duplicate test, so it comes first; its raw pointers stay valid because
  // faces_ owns the faces.
  if (!members_.insert(face.get()).second) return;
  faces_.push_back(face);
  if (!face->mesh_) {
    face->mesh_ = this;
  } else {
    readsFaceVersions_ = true;
  }
  Touch();
}

void MeshBuilder::DeleteFace(const std::shared_ptr<Face>& face) {
  // Also covers null, which AddFace never lets in. Past this point the find below is sure to hit.
  if (members_.erase(face.get()) == 0) return;
  faces_.erase(std::find(faces_.begin(), faces_.end(), face));
  if (face->mesh_ == this) face->mesh_ = nullptr;
  Touch();
}

std::shared_ptr<Face> MeshBuilder::GetFace(int index) const {
  if (index < 0 || index >= GetFaceCount())
    platform::Raise(platform::kErrSubscript, "MeshBuilder", "Face index out of range");
  if (static_cast<size_t>(index) < faces_.size()) return faces_[static_cast<size_t>(index)];
  // With 2 objects and handles 0 to 2, of which 1 is removed, index 3 gives left = 1: handle 0
  // uses it up, 1 is skipped and 2 is returned. The scan is linear, so AllFaces is the cheaper way
  // to walk the whole mesh.
  size_t left = static_cast<size_t>(index) - faces_.size();
  for (uint32_t h = 0; h < flat_.removed.size(); ++h) {
    if (flat_.removed[h]) continue;
    if (left-- == 0) return FlatFace(h);
  }
  return nullptr;  // not reached: the count says there is one
}

std::vector<std::shared_ptr<Face>> MeshBuilder::AllFaces() const {
  std::vector<std::shared_ptr<Face>> all(faces_.begin(), faces_.end());
  for (uint32_t h = 0; h < flat_.removed.size(); ++h)
    if (!flat_.removed[h]) all.push_back(FlatFace(h));
  return all;
}

uint32_t MeshBuilder::AddFlatFace(const FlatPoint* points, int count,
                                  const std::shared_ptr<Texture>& texture,
                                  const std::shared_ptr<Material>& material) {
  // Faces come in runs of one texture: the last look is the likely one.
  uint32_t look = static_cast<uint32_t>(flat_.looks.size());
  for (size_t back = 0; back < flat_.looks.size() && back < 8; ++back) {
    const size_t i = flat_.looks.size() - 1 - back;
    const Look& l = flat_.looks[i];
    // A look recoloured by SetColor is not reused, as a new polygon starts opaque white.
    if (l.texture == texture && l.material == material && l.color == 0xFFFFFFFFu) {
      look = static_cast<uint32_t>(i);
      break;
    }
  }
  if (look == flat_.looks.size()) flat_.looks.push_back(Look{texture, material});
  const auto handle = static_cast<uint32_t>(flat_.first.size());
  const std::vector<FlatPoint>* shared = flat_.sharedPoints.get();
  // Orders pointers even into unrelated arrays, where the built-in <= gives no dependable answer.
  const std::less_equal<const FlatPoint*> le;
  const bool inShared = shared && count > 0 && le(shared->data(), points) &&
                        le(points + count, shared->data() + shared->size());
  if (inShared) {
    // An offset, not a pointer, so it survives the owner's array reallocating as it grows.
    flat_.first.push_back(static_cast<uint32_t>(points - shared->data()));
  } else {
    flat_.first.push_back(static_cast<uint32_t>(flat_.points.size()));
    flat_.points.insert(flat_.points.end(), points, points + count);
  }
  // These arrays grow together: the handle is the index into all of them.
  flat_.count.push_back(static_cast<uint32_t>(count));
  flat_.look.push_back(look);
  flat_.removed.push_back(0);
  flat_.shared.push_back(inShared ? 1 : 0);
  ++flat_.live;
  Touch();
  return handle;
}

void MeshBuilder::ReserveFlat(size_t faces, size_t points) {
  flat_.points.reserve(flat_.points.size() + points);
  for (auto* v : {&flat_.first, &flat_.count, &flat_.look}) v->reserve(v->size() + faces);
  flat_.removed.reserve(flat_.removed.size() + faces);
  flat_.shared.reserve(flat_.shared.size() + faces);
}

void MeshBuilder::ShareFlatPoints(std::shared_ptr<const std::vector<FlatPoint>> points) {
  if (points == flat_.sharedPoints) return;
  // Must run before the swap, because stored offsets refer to the old array. The positions stay
  // the same, so no Touch is needed.
  CopySharedPoints();
  flat_.sharedPoints = std::move(points);
}

void MeshBuilder::CopySharedPoints() {
  if (!flat_.sharedPoints) return;
  const FlatPoint* from = flat_.sharedPoints->data();
  for (uint32_t h = 0; h < flat_.shared.size(); ++h) {
    if (!flat_.shared[h]) continue;
    flat_.shared[h] = 0;
    if (flat_.removed[h]) {
      // Its offset refers to an array about to be let go, so it is emptied rather than copied.
      flat_.first[h] = flat_.count[h] = 0;
      continue;
    }
    const FlatPoint* p = from + flat_.first[h];
    // A polygon at shared offset 10 with 3 points, when the mesh owns 20, moves to offset 20 and
    // the own array grows to 23.
    flat_.first[h] = static_cast<uint32_t>(flat_.points.size());
    flat_.points.insert(flat_.points.end(), p, p + flat_.count[h]);
  }
  flat_.sharedPoints.reset();
}

void MeshBuilder::DeleteFlatFace(uint32_t handle) {
  if (handle >= flat_.removed.size() || flat_.removed[handle]) return;
  // Just marked: closing the gap would shift the handles of later polygons.
  flat_.removed[handle] = 1;
  if (--flat_.live == 0) {
    // Nothing left to draw: the arrays and the shared points go (an unloaded world's vertices
    // are not kept alive by its mesh).
    flat_ = FlatFaces{};
  }
  Touch();
}

std::shared_ptr<Face> MeshBuilder::FlatFace(uint32_t handle) const {
  if (handle >= flat_.removed.size())
    platform::Raise(platform::kErrSubscript, "MeshBuilder", "Face index out of range");
  auto face = Face::Create();
  face->Reserve(static_cast<int>(flat_.count[handle]));
  const FlatPoint* points = flat_.Points(handle);
  for (uint32_t i = 0; i < flat_.count[handle]; ++i)
    face->AddVertex(points[i].x, points[i].y, points[i].z, points[i].u, points[i].v);
  const Look& look = flat_.looks[flat_.look[handle]];
  face->SetTexture(look.texture);
  face->SetMaterial(look.material);
  face->SetColor(look.color);
  return face;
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
  // Flat polygons take their colour from looks, so this covers them all without visiting each.
  for (auto& l : flat_.looks) l.color = color;
  Touch();
}

void MeshBuilder::SetTexture(const std::shared_ptr<Texture>& texture) {
  for (auto& f : faces_) f->SetTexture(texture);
  for (auto& l : flat_.looks) l.texture = texture;
  Touch();
}

void MeshBuilder::SetMaterial(const std::shared_ptr<Material>& material) {
  for (auto& f : faces_) f->SetMaterial(material);
  for (auto& l : flat_.looks) l.material = material;
  Touch();
}

void MeshBuilder::Scale(float sx, float sy, float sz) {
  // A face also held by another mesh is scaled there too, since both hold the same object.
  for (auto& f : faces_) {
    for (int i = 0; i < f->GetVertexCount(); ++i) {
      const Vector p = f->GetVertex(i);
      f->SetVertex(i, p.x * sx, p.y * sy, p.z * sz);
    }
  }
  // Shared points are the owner's: the mesh scales copies of them.
  CopySharedPoints();
  for (auto& p : flat_.points) p.x *= sx, p.y *= sy, p.z *= sz;
  Touch();
}

Box MeshBuilder::GetBox() const {
  Box box;
  // The first point seeds both corners; starting from zero would pull the origin into the box. A
  // mesh without points returns a default Box.
  bool first = true;
  auto add = [&](const Vector& p) {
    if (first) {
      box.min = box.max = p;
      first = false;
      return;
    }
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  };
  for (const auto& f : faces_) {
    for (int i = 0; i < f->GetVertexCount(); ++i) add(f->GetVertex(i));
  }
  for (uint32_t h = 0; h < flat_.removed.size(); ++h) {
    if (flat_.removed[h]) continue;
    const FlatPoint* points = flat_.Points(h);
    for (uint32_t i = 0; i < flat_.count[h]; ++i) add({points[i].x, points[i].y, points[i].z});
  }
  return box;
}

void MeshBuilder::Optimize() {
  // Sets a flag and moves the stamp; no geometry is reworked here.
  optimized_ = true;
  Touch();
}

uint64_t MeshBuilder::GetStamp() const {
  if (readsFaceVersions_) {
    // Versions only grow, and adding or removing a face moves the stamp by itself: over the same
    // faces, any change makes the sum differ from the last one read.
    uint64_t sum = 0;
    for (const auto& f : faces_) sum += f->GetVersion();
    // Face versions 3 + 5 = 8 and later 4 + 5 = 9 move the stamp by one. The change is found
    // during a const read, which is why stamp_ and faceVersions_ are mutable.
    if (sum != faceVersions_) {
      faceVersions_ = sum;
      ++stamp_;
    }
  }
  return stamp_;
}

}  // namespace scene
