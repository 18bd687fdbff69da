// A mesh uploaded to GL: opaque triangles in one buffer, one batch per texture, plus edges
// for wire frame and a CPU copy of the transparent triangles for sorting.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "platform/rm/MeshBuilder.h"

namespace gl {

// One vertex as the shader takes it.
struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];  // r, g, b, a
  float emissive[3];
};

// Sets up the attribute layout of GpuVertex on the bound VAO and array buffer.
void SetVertexLayout(GLsizei stride = sizeof(GpuVertex));

class GpuMesh {
 public:
  struct Batch {
    std::shared_ptr<rm::Texture> texture;  // null: untextured
    GLint first;
    GLsizei count;
  };
  struct Triangle {
    GpuVertex v[3];
    std::shared_ptr<rm::Texture> texture;
  };

  explicit GpuMesh(const rm::MeshBuilder& mesh);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  uint64_t Stamp() const { return stamp_; }
  GLuint TriangleVao() const { return vao_; }
  GLuint TriangleBuffer() const { return vbo_; }
  GLsizei TriangleVertexCount() const { return vertexCount_; }
  const std::vector<Batch>& Batches() const { return batches_; }
  const std::vector<Triangle>& Transparent() const { return transparent_; }
  // Edges of every polygon as line pairs, built on first use.
  GLuint LineVao();
  GLsizei LineVertexCount() const { return static_cast<GLsizei>(lines_.size()); }

 private:
  uint64_t stamp_;
  GLuint vao_ = 0, vbo_ = 0;
  GLsizei vertexCount_ = 0;
  std::vector<Batch> batches_;
  std::vector<Triangle> transparent_;
  std::vector<GpuVertex> lines_;
  GLuint lineVao_ = 0, lineVbo_ = 0;
};

}  // namespace gl
