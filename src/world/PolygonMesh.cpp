// Polygons into and out of an owner's mesh.
#include "world/PolygonMesh.h"

#include "platform/toolkit/RuntimeError.h"

namespace world {

void PolygonMesh::AddPoly(const std::shared_ptr<scene::Face>& FE_Poly) {
  if (!mesh_) platform::Raise(platform::kErrObjectNotSet);
  mesh_->AddFace(FE_Poly);
}

void PolygonMesh::DeletePoly(const std::shared_ptr<scene::Face>& FE_Poly) {
  if (mesh_) mesh_->DeleteFace(FE_Poly);
}

uint32_t PolygonMesh::AddFlatPoly(const scene::MeshBuilder::FlatPoint* points, int count,
                                  const std::shared_ptr<scene::Texture>& texture,
                                  const std::shared_ptr<scene::Material>& material) {
  if (!mesh_) platform::Raise(platform::kErrObjectNotSet);
  // The mesh lets go of shared points when its last flat polygon goes: share them again.
  if (inPlace_ && mesh_->Flat().sharedPoints != inPlace_) mesh_->ShareFlatPoints(inPlace_);
  return mesh_->AddFlatFace(points, count, texture, material);
}

void PolygonMesh::DeleteFlatPoly(uint32_t handle) {
  if (mesh_) mesh_->DeleteFlatFace(handle);
}

}  // namespace world
