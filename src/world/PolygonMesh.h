// A mesh that faces draw their polygons into: the world's map mesh or a framed brush's own.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/MeshBuilder.h"

namespace world {

// The four polygon operations of gMap and gBrush, kept once: a face draws into the mesh of
// whichever owner it is given, without knowing which kind of owner that is.
class PolygonMesh {
 public:
  // Raises 91 while there is no mesh (a framed brush before LoadObject).
  void AddPoly(const std::shared_ptr<scene::Face>& FE_Poly);
  // Without a mesh these do nothing.
  void DeletePoly(const std::shared_ptr<scene::Face>& FE_Poly);
  // A polygon kept flat in the mesh (how faces draw); the handle is the mesh's. Raises 91 while
  // there is no mesh.
  uint32_t AddFlatPoly(const scene::MeshBuilder::FlatPoint* points, int count,
                       const std::shared_ptr<scene::Texture>& texture,
                       const std::shared_ptr<scene::Material>& material);
  void DeleteFlatPoly(uint32_t handle);

  // The mesh the polygons go into; none for a map brush, or a framed one before LoadObject.
  const std::shared_ptr<scene::MeshBuilder>& PolygonMeshBuilder() const { return mesh_; }

 protected:
  PolygonMesh() = default;
  ~PolygonMesh() = default;
  PolygonMesh(const PolygonMesh&) = delete;
  PolygonMesh& operator=(const PolygonMesh&) = delete;

  std::shared_ptr<scene::MeshBuilder> mesh_;
  // Points the mesh reads flat polygons from in place (the world's face geometry); none: the
  // mesh copies them.
  std::shared_ptr<const std::vector<scene::MeshBuilder::FlatPoint>> inPlace_;
};

}  // namespace world
