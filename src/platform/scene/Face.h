// One polygon of a mesh: vertices in order, texture coordinates, texture, material, colour.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/Material.h"
#include "platform/scene/Texture.h"
#include "platform/scene/Types.h"

namespace scene {

class MeshBuilder;

// Unit normal of the front side of a polygon of `count` vertices, `at(i)` giving vertex i;
// (0,0,0) for fewer than three. The fan's cross products are summed, so a polygon whose first
// three vertices lie in a line still gets its normal.
template <class At>
Vector PolygonNormal(int count, At at) {
  if (count < 3) return {};
  const Vector a = at(0);
  double nx = 0, ny = 0, nz = 0;
  for (int i = 1; i + 1 < count; ++i) {
    const Vector b = at(i);
    const Vector c = at(i + 1);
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

class Face {
 public:
  static std::shared_ptr<Face> Create() { return std::shared_ptr<Face>(new Face()); }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // Faces are single-sided: the front is the side from which the vertices run clockwise
  // (x right, y up, looking along +z). A polygon is drawn as a fan from vertex 0.
  void AddVertex(float x, float y, float z);
  // AddVertex and SetTextureCoordinates of the new vertex in one step.
  void AddVertex(float x, float y, float z, float u, float v);
  // Room for `count` vertices, so that a face built vertex by vertex allocates once.
  void Reserve(int count) { vertices_.reserve(static_cast<size_t>(count)); }
  // A vertex with its own normal for lighting; vertices without one take the face normal.
  void AddVertexAndNormal(float x, float y, float z, float nx, float ny, float nz);
  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  // Raise 9 (subscript out of range) outside 0..count-1.
  Vector GetVertex(int index) const;
  void SetVertex(int index, float x, float y, float z);
  Vector GetVertexNormal(int index) const;  // the face normal where the vertex has none
  bool HasVertexNormal(int index) const;
  void SetTextureCoordinates(int index, float u, float v);
  void GetTextureCoordinates(int index, float& u, float& v) const;

  // Unit normal of the front side from the first three vertices; (0,0,0) for fewer.
  Vector GetNormal() const;

  void SetTexture(std::shared_ptr<Texture> texture);
  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  void SetMaterial(std::shared_ptr<Material> material);
  const std::shared_ptr<Material>& GetMaterial() const { return material_; }
  // Opaque white at creation; an alpha below 1 makes the face transparent.
  void SetColor(Color color);
  void SetColorRGB(float r, float g, float b) { SetColor(CreateColorRGB(r, g, b)); }
  Color GetColor() const { return color_; }

  // This face's version: changes with every change of the face. Only comparable with the same
  // face's earlier versions.
  uint32_t GetVersion() const { return version_; }

 private:
  friend class MeshBuilder;
  struct Vertex {
    Vector position;
    Vector normal;
    bool hasNormal = false;
    float u = 0, v = 0;
  };
  Face();
  void Touch();
  const Vertex& At(int index) const;
  std::vector<Vertex> vertices_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Material> material_;
  Color color_ = 0xFFFFFFFFu;
  uint32_t version_ = 1;
  // The mesh told of every change (the first mesh it joined that still holds it); a mesh that
  // holds a face reporting elsewhere reads the versions of its faces instead.
  MeshBuilder* mesh_ = nullptr;
};

}  // namespace scene
