// Turns a mesh's polygons into GL buffers.
#include "platform/gl/GpuMesh.h"

#include <cstddef>
#include <map>

namespace gl {
namespace {

GpuVertex MakeVertex(const rm::Face& face, int i, const rm::Vector& faceNormal) {
  GpuVertex v{};
  const rm::Vector p = face.GetVertex(i);
  const rm::Vector n = face.HasVertexNormal(i) ? face.GetVertexNormal(i) : faceNormal;
  float u = 0, t = 0;
  face.GetTextureCoordinates(i, u, t);
  const rm::Color c = face.GetColor();
  v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
  v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
  v.uv[0] = u, v.uv[1] = t;
  v.color[0] = (c >> 16) & 0xFF, v.color[1] = (c >> 8) & 0xFF, v.color[2] = c & 0xFF, v.color[3] = c >> 24;
  if (const auto& m = face.GetMaterial()) {
    const rm::Vector e = m->GetEmissive();
    v.emissive[0] = e.x, v.emissive[1] = e.y, v.emissive[2] = e.z;
  }
  return v;
}

}  // namespace

void SetVertexLayout(GLsizei stride) {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, emissive)));
}

GpuMesh::GpuMesh(const rm::MeshBuilder& mesh) : stamp_(mesh.GetStamp()) {
  // Opaque triangles grouped by texture, keeping the faces' order within a group.
  std::map<std::shared_ptr<rm::Texture>, std::vector<GpuVertex>> groups;
  std::vector<std::shared_ptr<rm::Texture>> order;
  for (const auto& face : mesh.Faces()) {
    const int n = face->GetVertexCount();
    const rm::Vector normal = face->GetNormal();
    for (int i = 0; i < n && n >= 2; ++i) {
      // Edges carry the face normal, so that the edges of faces turned away can be culled.
      for (int k : {i, (i + 1) % n}) {
        GpuVertex v = MakeVertex(*face, k, normal);
        v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        lines_.push_back(v);
      }
      if (n == 2) break;
    }
    if (n < 3) continue;
    const bool transparent = (face->GetColor() >> 24) < 255;
    for (int i = 1; i + 1 < n; ++i) {
      GpuVertex a = MakeVertex(*face, 0, normal), b = MakeVertex(*face, i, normal),
                c = MakeVertex(*face, i + 1, normal);
      if (transparent) {
        transparent_.push_back(Triangle{{a, b, c}, face->GetTexture()});
        continue;
      }
      auto [it, fresh] = groups.try_emplace(face->GetTexture());
      if (fresh) order.push_back(face->GetTexture());
      it->second.insert(it->second.end(), {a, b, c});
    }
  }
  std::vector<GpuVertex> all;
  for (const auto& tex : order) {
    const auto& vs = groups[tex];
    batches_.push_back(Batch{tex, static_cast<GLint>(all.size()), static_cast<GLsizei>(vs.size())});
    all.insert(all.end(), vs.begin(), vs.end());
  }
  vertexCount_ = static_cast<GLsizei>(all.size());
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(GpuVertex)), all.data(),
               mesh.IsOptimized() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
  SetVertexLayout();
  glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  if (lineVao_) {
    glDeleteBuffers(1, &lineVbo_);
    glDeleteVertexArrays(1, &lineVao_);
  }
}

GLuint GpuMesh::LineVao() {
  if (!lineVao_) {
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines_.size() * sizeof(GpuVertex)), lines_.data(),
                 GL_STATIC_DRAW);
    SetVertexLayout();
    glBindVertexArray(0);
  }
  return lineVao_;
}

}  // namespace gl
