// A mesh uploaded to GL: opaque polygons as shared corners and triangle indices, batched by texture
// and by place, plus edges for wire frame and a CPU copy of the transparent triangles for sorting.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <glm/vec3.hpp>

#include "platform/scene/MeshBuilder.h"

namespace gl {

// One vertex as the shader takes it.
struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];  // r, g, b, a
  float emissive[3];
};

// The same vertex with the normal, texture coordinates and emissive colour as half floats, for
// meshes where every one of those numbers is exactly a half float (level or upright walls, whole
// or halved texture coordinates, no glow or a plain one): two thirds of the size, and the shader
// reads the very same numbers.
struct CompactVertex {
  float position[3];
  uint16_t normal[3];
  uint16_t uv[2];
  uint16_t emissive[3];
  uint8_t color[4];
};

// Whether `f` is exactly a half float (infinities are, NaNs are not); `bits` gets that half float
// when it is. Far cheaper than converting and comparing back, for the millions of numbers of a map.
bool ExactHalf(float f, uint16_t& bits);

// Sets up the attribute layout of GpuVertex on the bound VAO and array buffer.
void SetVertexLayout(GLsizei stride = sizeof(GpuVertex));
// The same for CompactVertex.
void SetCompactVertexLayout();

class GpuMesh {
 public:
  // Triangles of one texture lying close together; the box bounds them in the mesh's own
  // coordinates, so the renderer can leave out batches the camera cannot see. `first` and `count`
  // are in indices; the indices count from the vertex `baseVertex`.
  struct Batch {
    std::shared_ptr<scene::Texture> texture;  // null: untextured
    GLint first;
    GLsizei count;
    GLint baseVertex;
    glm::vec3 lo, hi;
    // Its polygons that may hide others (see Occluder()).
    uint32_t occluderFirst = 0, occluderCount = 0;
  };
  // A mesh is split into places of at most this many faces (more for very big meshes, so a
  // frame never needs more than about kMaxPlaces draws per texture).
  static constexpr size_t kFacesPerPlace = 64, kMaxPlaces = 256;
  // The largest polygons of a mesh, at most this many, are kept on the CPU as occluders: enough
  // for any city's walls, a bounded copy for a map of a million faces.
  static constexpr size_t kMaxOccluders = 4096;
  // A batch holds at most this many vertices, so that 16-bit indices reach them all.
  static constexpr size_t kMaxBatchVertices = 65536;
  struct Triangle {
    GpuVertex v[3];
    std::shared_ptr<scene::Texture> texture;
  };

  // `upload` names this copy among every copy its renderer made (see Upload()).
  GpuMesh(const scene::MeshBuilder& mesh, uint64_t upload);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  // The mesh's stamp when it was copied.
  uint64_t Stamp() const { return stamp_; }
  // Differs from that of every other copy the same renderer made, whichever mesh it came from;
  // an address does not (a freed copy's may be taken by the next).
  uint64_t Upload() const { return upload_; }
  GLuint TriangleVao() const { return vao_; }
  GLuint TriangleBuffer() const { return vbo_; }
  // sizeof(CompactVertex) when the mesh's numbers allow it, else sizeof(GpuVertex); the position
  // comes first in both.
  GLsizei VertexStride() const { return stride_; }
  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT, the type of the element buffer bound to TriangleVao().
  GLenum IndexType() const { return indexType_; }
  // The byte offset of a batch's first index in the element buffer.
  const void* IndexOffset(const Batch& batch) const { return IndexOffset(batch.first); }
  // The byte offset of index `first` in the element buffer.
  const void* IndexOffset(GLint first) const {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(first) *
                                         (indexType_ == GL_UNSIGNED_INT ? 4u : 2u));
  }
  // Three per opaque triangle.
  GLsizei TriangleIndexCount() const { return indexCount_; }
  // Grouped by texture in the order the textures first appear, then by place; within a batch the
  // faces keep their order in the mesh.
  const std::vector<Batch>& Batches() const { return batches_; }
  const std::vector<Triangle>& Transparent() const { return transparent_; }
  // Whether every opaque polygon is an occluder: then a batch's occluders are all of it, in
  // the order of its indices (3 (n - 2) for a polygon of n corners).
  bool AllOccluders() const { return allOccluders_; }
  // Occluder `i`: its corners in the mesh's coordinates, in the polygon's order.
  const glm::vec3* Occluder(uint32_t i, int& count) const {
    count = static_cast<int>(occluderStart_[i + 1] - occluderStart_[i]);
    return &occluderCorners_[occluderStart_[i]];
  }
  // Edges of every polygon as line pairs, built on first use (the wire frame is rare, and its
  // copy would be larger than the triangles'); the mesh must still be as it was built from.
  GLuint LineVao();
  // Known once LineVao() has built the lines.
  GLsizei LineVertexCount() const { return lineCount_; }

 private:
  uint64_t stamp_;
  uint64_t upload_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLenum indexType_ = GL_UNSIGNED_SHORT;
  GLsizei stride_ = sizeof(GpuVertex);
  GLsizei indexCount_ = 0;
  std::vector<Batch> batches_;
  std::vector<Triangle> transparent_;
  std::vector<glm::vec3> occluderCorners_;
  std::vector<uint32_t> occluderStart_{0};
  bool allOccluders_ = true;
  const scene::MeshBuilder* mesh_;
  GLsizei lineCount_ = 0;
  GLuint lineVao_ = 0, lineVbo_ = 0;
};

}  // namespace gl
