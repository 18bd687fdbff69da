// Face vertices, drawing into a mesh and the texture lookup at load.
#include "world/gFace.h"

#include "platform/scene/Face.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/PolygonMesh.h"
#include "world/gTexture.h"
#include "world/modVisualCache.h"

namespace world {

gFace::gFace(PolygonMesh* world)
    : Texture(std::make_shared<gTexture>()),
      world_(world),
      geometry_(new FaceGeometry),
      ownsGeometry_(true) {}

// ownsGeometry_ stays false, so the destructor leaves the geometry alone. The geometry must
// outlive each use of the face.
gFace::gFace(PolygonMesh* world, FaceGeometry* geometry, std::shared_ptr<gTexture> texture)
    : Texture(std::move(texture)), world_(world), geometry_(geometry) {}

gFace::~gFace() {
  if (ownsGeometry_) delete geometry_;
}

gFace::gFace(gFace&& other) noexcept
    : Texture(std::move(other.Texture)),
      myParent(other.myParent),
      world_(other.world_),
      geometry_(other.geometry_),
      first_(other.first_),
      count_(other.count_),
      drawHandle_(other.drawHandle_),
      MapFace(other.MapFace),
      Visible(other.Visible),
      drawn_(other.drawn_),
      ownsGeometry_(other.ownsGeometry_) {
  // Without this both faces would delete the same geometry. The moved-from face still points at it
  // but no longer frees it.
  other.ownsGeometry_ = false;
}

// With first_ = 3, count_ = 4 and 10 points stored, points 3 to 6 are copied to 10 to 13 and
// first_ becomes 10. The old points stay where they are, because removing them would shift the
// ranges of other faces.
void gFace::MoveToEnd() {
  auto& points = geometry_->points;
  const auto end = static_cast<uint32_t>(points.size());
  for (uint32_t i = 0; i < count_; ++i) {
    points.push_back(points[first_ + i]);
    auto e = geometry_->extra.find(first_ + i);
    if (e != geometry_->extra.end()) {
      // Copied out first, because the erase ends the entry's life and the insertion may rehash the
      // map.
      const auto values = e->second;
      geometry_->extra.erase(e);
      geometry_->extra[end + i] = values;
    }
  }
  first_ = end;
}

void gFace::AddVertex(float X, float Y, float z, float u, float v) {
  auto& points = geometry_->points;
  // A face's range must be contiguous, so it starts at the current end and can grow only while it
  // is last. If A holds 0 to 3 and B holds 4 to 6, adding to A moves it to 7 to 10 and puts the
  // new vertex at 11.
  if (count_ == 0) {
    first_ = static_cast<uint32_t>(points.size());
  } else if (first_ + count_ != points.size()) {
    // Another face has grown since: this one moves to the end, where it can grow again.
    MoveToEnd();
  }
  points.push_back({X, Y, z, u, v});
  ++count_;
}

// The reference points into the shared array, so it is good only until the next vertex is added
// there.
const FaceGeometry::Point& gFace::At(int32_t Index) const {
  if (Index < 0 || Index >= VertexCount()) platform::Raise(platform::kErrSubscript);
  return geometry_->points[first_ + static_cast<uint32_t>(Index)];
}

VertexRecord gFace::Vertex(int32_t Index) const {
  const auto& p = At(Index);
  VertexRecord r;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  // Extra values are keyed by position in the geometry, not by the face's own index, which is why
  // MoveToEnd has to carry them along.
  auto e = geometry_->extra.find(first_ + static_cast<uint32_t>(Index));
  if (e != geometry_->extra.end()) {
    r.nx = e->second[0];
    r.ny = e->second[1];
    r.nz = e->second[2];
    r.tu = e->second[3];
    r.tv = e->second[4];
  }
  return r;
}

void gFace::SetVertex(int32_t Index, const VertexRecord& record) {
  At(Index);  // raises outside the vertices
  // The mesh may read a drawn face's vertices in place: the face changes a copy of them, and the
  // drawn polygon stays as it was drawn.
  if (drawn_) MoveToEnd();
  // Looked up afresh, since MoveToEnd may have changed first_ and reallocated the array.
  auto& p = geometry_->points[first_ + static_cast<uint32_t>(Index)];
  p.x = record.x;
  p.y = record.y;
  p.z = record.z;
  // The record's texture fields are its own; the face's (u, v) pair stays.
  geometry_->extra[first_ + static_cast<uint32_t>(Index)] = {record.nx, record.ny, record.nz,
                                                             record.tu, record.tv};
}

void gFace::TexCoord(int32_t Index, float& u, float& v) const {
  const auto& p = At(Index);
  u = p.u;
  v = p.v;
}

void gFace::LoadObject(const std::shared_ptr<scene::Frame>&) {
  // Texture is null after UnloadObject, so loading the face again ends here with 91.
  if (!Texture || !world_) platform::Raise(platform::kErrObjectNotSet);
  // A visual that is not a texture casts to null, and the face is still drawn.
  Texture->Direct3DTexture =
      std::dynamic_pointer_cast<scene::Texture>(modVisualCache::GetVisual(*Texture));
  InitializeDraw();
  Visible = true;
}

void gFace::InitializeDraw() {
  if (drawn_) return;
  PolygonMesh* owner = Owner();
  if (!Texture || !owner) platform::Raise(platform::kErrObjectNotSet);
  // An empty face passes null, because its first_ need not index an existing point.
  const FaceGeometry::Point* points = count_ ? &geometry_->points[first_] : nullptr;
  drawHandle_ = owner->AddFlatPoly(points, static_cast<int>(count_), Texture->Direct3DTexture,
                                   Texture->Direct3DMaterial);
  // Set only after the mesh has taken the polygon: if AddFlatPoly raises, the face stays undrawn
  // and can be tried again.
  drawn_ = true;
}

void gFace::TerminateDraw() {
  if (!drawn_) return;
  // The owner is worked out again here, so MapFace and myParent must not change while the face is
  // drawn, or the handle would go to a different mesh.
  if (PolygonMesh* owner = Owner()) owner->DeleteFlatPoly(drawHandle_);
  drawn_ = false;
}

std::shared_ptr<scene::Face> gFace::DrawFace() const {
  PolygonMesh* owner = drawn_ ? Owner() : nullptr;
  scene::MeshBuilder* mesh = owner ? owner->PolygonMeshBuilder().get() : nullptr;
  return mesh ? mesh->FlatFace(drawHandle_) : nullptr;
}

void gFace::UnloadObject(const std::shared_ptr<scene::Frame>&) {
  // Comes first because Owner may need myParent, which is cleared below.
  TerminateDraw();
  Texture.reset();
  // Needs the old count_, so it runs before the reset. The loop stops as soon as no extra values
  // are left, which for most maps is at once.
  for (uint32_t i = 0; i < count_ && !geometry_->extra.empty(); ++i)
    geometry_->extra.erase(first_ + i);
  count_ = 0;
  myParent = nullptr;
}

void gFace::GetNormal(Vector& vn) const {
  const auto drawn = DrawFace();
  if (!drawn) platform::Raise(platform::kErrObjectNotSet);
  scene::Vector n = drawn->GetNormal();
  vn = {n.x, n.y, n.z};
}

// Reads the polygon as drawn, not the face's own records: after SetVertex on a drawn face, Vertex
// gives the new position and this still gives the old one.
void gFace::GetVertex(int32_t Index, Vector& vertex) const {
  const auto drawn = DrawFace();
  if (!drawn) platform::Raise(platform::kErrObjectNotSet);
  scene::Vector p = drawn->GetVertex(Index);
  vertex = {p.x, p.y, p.z};
}

}  // namespace world
