// One polygon of a mesh.
#include "platform/rm/Face.h"

#include <cmath>

#include "platform/RuntimeError.h"

namespace rm {

Face::Face() : stamp_(NextChangeStamp()) {}

void Face::Touch() { stamp_ = NextChangeStamp(); }

const Face::Vertex& Face::At(int index) const {
  if (index < 0 || index >= GetVertexCount())
    platform::Raise(platform::kErrSubscript, "Face", "Vertex index out of range");
  return vertices_[static_cast<size_t>(index)];
}

void Face::AddVertex(float x, float y, float z) {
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
  const_cast<Vertex&>(At(index)).position = {x, y, z};
  Touch();
}

Vector Face::GetVertexNormal(int index) const {
  const Vertex& v = At(index);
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
  if (vertices_.size() < 3) return {};
  // Sum the fan's cross products so a polygon whose first three vertices are in a line
  // still gets its normal.
  const Vector& a = vertices_[0].position;
  double nx = 0, ny = 0, nz = 0;
  for (size_t i = 1; i + 1 < vertices_.size(); ++i) {
    const Vector& b = vertices_[i].position;
    const Vector& c = vertices_[i + 1].position;
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // With x right, y up, z forward and the vertices clockwise as seen from the front,
    // u x v points back at the viewer: the front side.
    nx += uy * vz - uz * vy;
    ny += uz * vx - ux * vz;
    nz += ux * vy - uy * vx;
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (len == 0) return {};
  return {static_cast<float>(nx / len), static_cast<float>(ny / len), static_cast<float>(nz / len)};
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

}  // namespace rm
