// One polygon of a mesh.
#include "platform/scene/Face.h"

#include <cmath>

#include "platform/toolkit/RuntimeError.h"

namespace scene {

// Stores a polygon's vertices with optional normals and texture coordinates, plus its texture,
// material and colour. Indexed access goes through At, which raises on a bad index, and the
// changing methods call Touch once the change is made. A bad index therefore leaves the face as it
// was, without a Touch.
Face::Face() = default;

const Face::Vertex& Face::At(int index) const {
  if (index < 0 || index >= GetVertexCount())
    platform::Raise(platform::kErrSubscript, "Face", "Vertex index out of range");
  return vertices_[static_cast<size_t>(index)];
}

void Face::AddVertex(float x, float y, float z) {
  // The false flag marks the normal as unset, which makes GetVertexNormal compute one.
  vertices_.push_back(Vertex{{x, y, z}, {}, false, 0, 0});
  Touch();
}

void Face::AddVertex(float x, float y, float z, float u, float v) {
  vertices_.push_back(Vertex{{x, y, z}, {}, false, u, v});
  Touch();
}

void Face::AddVertexAndNormal(float x, float y, float z, float nx, float ny, float nz) {
  vertices_.push_back(Vertex{{x, y, z}, {nx, ny, nz}, true, 0, 0});
  Touch();
}

Vector Face::GetVertex(int index) const { return At(index).position; }

void Face::SetVertex(int index, float x, float y, float z) {
  // Reuses At's range check; dropping const is legal because this method runs on a non-const face.
  const_cast<Vertex&>(At(index)).position = {x, y, z};
  Touch();
}

Vector Face::GetVertexNormal(int index) const {
  const Vertex& v = At(index);
  // The fallback is worked out on each call, so it follows later vertex moves.
  return v.hasNormal ? v.normal : GetNormal();
}

bool Face::HasVertexNormal(int index) const { return At(index).hasNormal; }

void Face::SetTextureCoordinates(int index, float u, float v) {
  Vertex& vx = const_cast<Vertex&>(At(index));
  vx.u = u;
  vx.v = v;
  Touch();
}

void Face::GetTextureCoordinates(int index, float& u, float& v) const {
  const Vertex& vx = At(index);
  u = vx.u;
  v = vx.v;
}

Vector Face::GetNormal() const {
  // The callback reads vertices_ without At's check, so it relies on indices below the count
  // passed along.
  return PolygonNormal(GetVertexCount(),
                       [this](int i) { return vertices_[static_cast<size_t>(i)].position; });
}

void Face::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  Touch();
}

void Face::SetMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  Touch();
}

void Face::SetColor(Color color) {
  color_ = color;
  Touch();
}

}  // namespace scene
