// Turns a mesh's polygons into GL buffers.
#include "platform/gl/GpuMesh.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>

#include <glm/common.hpp>

namespace gl {
namespace {

// Converts a mesh's faces into vertex arrays and uploads them. The constructor sorts faces by
// kind: those with alpha below 255 become triangles kept in memory, the other faces of three or
// more corners go to one vertex buffer, and two-cornered faces appear only as lines. The opaque
// faces are grouped by texture and by place, a cluster of nearby faces, and each group becomes a
// batch with its own bounding box. LineVao builds the edge buffer separately on its first call.
// Construction, LineVao and destruction all need the GL context to be current.
GpuVertex MakeVertex(const rm::Face& face, int i, const rm::Vector& faceNormal) {
  GpuVertex v{};
  const rm::Vector p = face.GetVertex(i);
  // A corner without its own normal takes the face's, so such a face is shaded flat.
  const rm::Vector n = face.HasVertexNormal(i) ? face.GetVertexNormal(i) : faceNormal;
  float u = 0, t = 0;
  face.GetTextureCoordinates(i, u, t);
  const rm::Color c = face.GetColor();
  v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
  v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
  v.uv[0] = u, v.uv[1] = t;
  // The packed colour has alpha in its top byte: 0x80FF2010 becomes r 255, g 32, b 16, a 128.
  v.color[0] = (c >> 16) & 0xFF, v.color[1] = (c >> 8) & 0xFF, v.color[2] = c & 0xFF,
  v.color[3] = c >> 24;
  if (const auto& m = face.GetMaterial()) {
    const rm::Vector e = m->GetEmissive();
    v.emissive[0] = e.x, v.emissive[1] = e.y, v.emissive[2] = e.z;
  }
  return v;
}

// Every polygon's edges as line pairs; the edges carry the face normal, so that the edges of
// faces turned away can be culled.
std::vector<GpuVertex> EdgeLines(const rm::MeshBuilder& mesh) {
  std::vector<GpuVertex> lines;
  for (const auto& face : mesh.Faces()) {
    const int n = face->GetVertexCount();
    const rm::Vector normal = face->GetNormal();
    for (int i = 0; i < n && n >= 2; ++i) {
      // The last corner joins back to the first, so a quad gives four edges and eight vertices.
      for (int k : {i, (i + 1) % n}) {
        GpuVertex v = MakeVertex(*face, k, normal);
        v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        lines.push_back(v);
      }
      // With two corners, the next pass would add the same edge again, backwards.
      if (n == 2) break;
    }
  }
  return lines;
}

}  // namespace

// The attribute numbers 0 to 4 must agree with the inputs of the shader that draws these buffers.
void SetVertexLayout(GLsizei stride) {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  // GL_TRUE scales the bytes from 0..255 to 0..1 for the shader.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, emissive)));
}

GpuMesh::GpuMesh(const rm::MeshBuilder& mesh) : stamp_(mesh.GetStamp()), mesh_(&mesh) {
  struct Solid {
    const rm::Face* face;
    size_t textureOrder;
    uint32_t place = 0;
    glm::vec3 centre;
  };
  std::vector<Solid> solids;
  std::map<const rm::Texture*, size_t> textureOrder;
  std::vector<std::shared_ptr<rm::Texture>> textures;
  size_t solidVertices = 0;
  for (const auto& face : mesh.Faces()) {
    const int n = face->GetVertexCount();
    // Counts the vertices EdgeLines would produce, so the number is known before the line buffer
    // exists: 2 for a lone edge, 8 for a quad, 0 for a single point.
    lineCount_ += n == 2 ? 2 : n > 2 ? 2 * n : 0;
    if (n < 3) continue;
    const rm::Vector normal = face->GetNormal();
    if ((face->GetColor() >> 24) < 255) {
      // A fan around corner 0: five corners give triangles 0-1-2, 0-2-3 and 0-3-4. This fits
      // convex polygons.
      for (int i = 1; i + 1 < n; ++i)
        transparent_.push_back(Triangle{{MakeVertex(*face, 0, normal), MakeVertex(*face, i, normal),
                                         MakeVertex(*face, i + 1, normal)},
                                        face->GetTexture()});
      continue;
    }
    // Textures are numbered in order of first appearance, which keeps the batch order independent
    // of pointer values. Untextured faces share the null key and get a number like any texture.
    auto [it, fresh] = textureOrder.try_emplace(face->GetTexture().get(), textures.size());
    if (fresh) textures.push_back(face->GetTexture());
    glm::vec3 c(0.0f);
    for (int i = 0; i < n; ++i) {
      const rm::Vector p = face->GetVertex(i);
      c += glm::vec3(p.x, p.y, p.z);
    }
    solids.push_back({face.get(), it->second, 0, c / static_cast<float>(n)});
    solidVertices += 3 * static_cast<size_t>(n - 2);
  }

  // Places: the faces' centres split at the median of the longest side until a part is small.
  const size_t perPlace = std::max(kFacesPerPlace, (solids.size() + kMaxPlaces - 1) / kMaxPlaces);
  std::vector<uint32_t> idx(solids.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
  uint32_t places = 0;
  // Half-open ranges of idx still to be split. A mesh without opaque faces starts with the empty
  // range 0..0, which ends at once as a leaf.
  std::vector<std::pair<size_t, size_t>> todo{{0, idx.size()}};
  while (!todo.empty()) {
    auto [b, e] = todo.back();
    todo.pop_back();
    if (e - b <= perPlace) {
      for (size_t i = b; i < e; ++i) solids[idx[i]].place = places;
      ++places;
      continue;
    }
    // The box starts inside out, so the first centre sets both of its corners.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t i = b; i < e; ++i) {
      lo = glm::min(lo, solids[idx[i]].centre);
      hi = glm::max(hi, solids[idx[i]].centre);
    }
    const glm::vec3 ext = hi - lo;
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    // Halving by count rather than by position leaves both parts non-empty, even when all centres
    // coincide; 10..20 splits into 10..15 and 15..20.
    const size_t mid = b + (e - b) / 2;
    // A full sort is not needed: this only brings the lower centres before mid and the higher ones
    // after it. The indices move, while solids stays in face order.
    std::nth_element(idx.begin() + static_cast<std::ptrdiff_t>(b),
                     idx.begin() + static_cast<std::ptrdiff_t>(mid),
                     idx.begin() + static_cast<std::ptrdiff_t>(e), [&](uint32_t x, uint32_t y) {
                       return solids[x].centre[axis] < solids[y].centre[axis];
                     });
    // The lower half is pushed last and so handled first, which numbers the places in the order of
    // idx.
    todo.push_back({mid, e});
    todo.push_back({b, mid});
  }

  // Batches by texture, then place; the faces keep their order inside a batch.
  std::vector<uint32_t> order(solids.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const Solid &a = solids[x], &b = solids[y];
    return a.textureOrder != b.textureOrder ? a.textureOrder < b.textureOrder : a.place < b.place;
  });
  std::vector<GpuVertex> all;
  all.reserve(solidVertices);
  for (size_t k = 0; k < order.size(); ++k) {
    const Solid& s = solids[order[k]];
    // The sort has put equal texture and place pairs next to each other, so a change in either one
    // starts a new batch.
    if (k == 0 || s.textureOrder != solids[order[k - 1]].textureOrder ||
        s.place != solids[order[k - 1]].place) {
      // The batch starts at the current end of the vertex array, and its inverted box takes the
      // first corner as both limits.
      batches_.push_back(Batch{textures[s.textureOrder], static_cast<GLint>(all.size()), 0,
                               glm::vec3(std::numeric_limits<float>::max()),
                               glm::vec3(-std::numeric_limits<float>::max())});
    }
    Batch& batch = batches_.back();
    const rm::Face& face = *s.face;
    const rm::Vector normal = face.GetNormal();
    const int n = face.GetVertexCount();
    for (int i = 1; i + 1 < n; ++i)
      for (int k2 : {0, i, i + 1}) all.push_back(MakeVertex(face, k2, normal));
    for (int i = 0; i < n; ++i) {
      const rm::Vector p = face.GetVertex(i);
      batch.lo = glm::min(batch.lo, glm::vec3(p.x, p.y, p.z));
      batch.hi = glm::max(batch.hi, glm::vec3(p.x, p.y, p.z));
    }
    // Brought up to date after each face: a batch starting at vertex 12 holds 9 once the array has
    // grown to 21.
    batch.count = static_cast<GLsizei>(all.size()) - batch.first;
  }
  vertexCount_ = static_cast<GLsizei>(all.size());
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The usage is only a hint to the driver: meshes marked optimized are expected to stay as they
  // are.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(GpuVertex)), all.data(),
               mesh.IsOptimized() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
  SetVertexLayout();
  // Unbinding keeps later attribute calls from changing this vertex array by accident.
  glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  // Zero means that the edges were never asked for.
  if (lineVao_) {
    glDeleteBuffers(1, &lineVbo_);
    glDeleteVertexArrays(1, &lineVao_);
  }
}

// The edges are read from the mesh itself, not from a copy, so the mesh must still be alive at the
// first call. Later calls return the same vertex array.
GLuint GpuMesh::LineVao() {
  if (!lineVao_) {
    const std::vector<GpuVertex> lines = EdgeLines(*mesh_);
    lineCount_ = static_cast<GLsizei>(lines.size());
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(GpuVertex)),
                 lines.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    glBindVertexArray(0);
  }
  return lineVao_;
}

}  // namespace gl
