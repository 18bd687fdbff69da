// Turns a mesh's polygons into GL buffers.
#include "platform/renderer/GpuMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include <glm/common.hpp>

namespace gl {
namespace {

// One polygon of a mesh as the buffers need it: a Face object or a flat polygon. A flat one's
// points, count and look are found once, as a big map's million polygons are each read often.
class FaceView {
 public:
  explicit FaceView(const scene::Face* face) : face_(face), count_(face->GetVertexCount()) {}
  FaceView(const scene::MeshBuilder::FlatFaces* flat, uint32_t handle)
      : points_(flat->Points(handle)),
        look_(&flat->looks[flat->look[handle]]),
        count_(static_cast<int>(flat->count[handle])) {}
  int Count() const { return count_; }
  scene::Vector Position(int i) const {
    if (face_) return face_->GetVertex(i);
    return {points_[i].x, points_[i].y, points_[i].z};
  }
  scene::Vector Normal() const {
    if (face_) return face_->GetNormal();
    const scene::MeshBuilder::FlatPoint* p = points_;
    return scene::PolygonNormal(count_, [p](int i) {
      return scene::Vector{p[i].x, p[i].y, p[i].z};
    });
  }
  scene::Vector VertexNormal(int i, const scene::Vector& faceNormal) const {
    return face_ && face_->HasVertexNormal(i) ? face_->GetVertexNormal(i) : faceNormal;
  }
  void Uv(int i, float& u, float& v) const {
    if (face_) return face_->GetTextureCoordinates(i, u, v);
    u = points_[i].u;
    v = points_[i].v;
  }
  scene::Color Color() const { return face_ ? face_->GetColor() : look_->color; }
  const std::shared_ptr<scene::Material>& Material() const {
    return face_ ? face_->GetMaterial() : look_->material;
  }
  const std::shared_ptr<scene::Texture>& Texture() const {
    return face_ ? face_->GetTexture() : look_->texture;
  }
  // A flat polygon's points in order; none for a Face object.
  const scene::MeshBuilder::FlatPoint* FlatPoints() const { return points_; }
  // Whether a vertex has a normal of its own (only Face objects' can).
  bool VertexNormals() const {
    if (!face_) return false;
    for (int i = 0; i < count_; ++i)
      if (face_->HasVertexNormal(i)) return true;
    return false;
  }

 private:
  const scene::Face* face_ = nullptr;
  const scene::MeshBuilder::FlatPoint* points_ = nullptr;
  const scene::MeshBuilder::Look* look_ = nullptr;
  int count_ = 0;
};

// Every polygon of the mesh in its order: the Face objects, then the flat ones.
template <class Visit>
void ForEachFace(const scene::MeshBuilder& mesh, Visit visit) {
  for (const auto& face : mesh.Faces()) visit(FaceView(face.get()));
  const auto& flat = mesh.Flat();
  for (uint32_t h = 0; h < flat.removed.size(); ++h)
    if (!flat.removed[h]) visit(FaceView(&flat, h));
}

GpuVertex MakeVertex(const FaceView& face, int i, const scene::Vector& faceNormal) {
  GpuVertex v{};
  const scene::Vector p = face.Position(i);
  const scene::Vector n = face.VertexNormal(i, faceNormal);
  float u = 0, t = 0;
  face.Uv(i, u, t);
  const scene::Color c = face.Color();
  v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
  v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
  v.uv[0] = u, v.uv[1] = t;
  v.color[0] = (c >> 16) & 0xFF, v.color[1] = (c >> 8) & 0xFF, v.color[2] = c & 0xFF,
  v.color[3] = c >> 24;
  if (const auto& m = face.Material()) {
    const scene::Vector e = m->GetEmissive();
    v.emissive[0] = e.x, v.emissive[1] = e.y, v.emissive[2] = e.z;
  }
  return v;
}

// The area of a polygon from its corners (Newell's normal), whatever plane it lies in.
template <class Corner>
float PolygonArea(int count, Corner corner) {
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < count; ++i) {
    const scene::Vector p = corner(i), q = corner((i + 1) % count);
    x += (static_cast<double>(p.y) - q.y) * (static_cast<double>(p.z) + q.z);
    y += (static_cast<double>(p.z) - q.z) * (static_cast<double>(p.x) + q.x);
    z += (static_cast<double>(p.x) - q.x) * (static_cast<double>(p.y) + q.y);
  }
  return static_cast<float>(0.5 * std::sqrt(x * x + y * y + z * z));
}

// gl::ExactHalf, inlined into the per-vertex loops below.
inline bool HalfBits(float f, uint16_t& bits) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  const uint32_t sign = (u >> 16) & 0x8000u, exponent = (u >> 23) & 0xFFu, mantissa = u & 0x7FFFFFu;
  if (exponent == 0xFF || exponent == 0) {
    // Infinities and zeros carry over; NaNs and the float's own subnormals (far below the
    // half's smallest) do not.
    if (mantissa != 0) return false;
    bits = static_cast<uint16_t>(sign | (exponent ? 0x7C00u : 0u));
    return true;
  }
  const int e = static_cast<int>(exponent) - 127;
  if (e > 15 || e < -24) return false;
  if (e >= -14) {  // a normal half: the 13 mantissa bits it has no room for must be zero
    if (mantissa & 0x1FFFu) return false;
    bits = static_cast<uint16_t>(sign | static_cast<uint32_t>(e + 15) << 10 | mantissa >> 13);
    return true;
  }
  // A subnormal half counts in steps of 2^-24: the significand shifted down, losing nothing.
  const uint32_t significand = mantissa | 0x800000u;
  const int shift = -e - 1;
  if (significand & ((1u << shift) - 1)) return false;
  bits = static_cast<uint16_t>(sign | significand >> shift);
  return true;
}

bool ExactHalf(float f) {
  uint16_t bits = 0;
  return HalfBits(f, bits);
}

// The half float of a number known to be exact as one: most are normal halves, whose bits are
// the single's moved down; zeros and subnormals go the long way.
uint16_t Half(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  const uint32_t exponent = (u >> 23) & 0xFFu;
  if (exponent >= 127 - 14 && exponent <= 127 + 15)
    return static_cast<uint16_t>(((u >> 16) & 0x8000u) | (exponent - 112) << 10 |
                                 ((u >> 13) & 0x3FFu));
  uint16_t bits = 0;
  HalfBits(f, bits);
  return bits;
}

bool ExactHalves(const scene::Vector& v) {
  return ExactHalf(v.x) && ExactHalf(v.y) && ExactHalf(v.z);
}

// Whether the polygon's vertices lose nothing as CompactVertex. `lastMaterial` remembers the
// material whose glow was found exact last, as a mesh's polygons share a few materials.
bool FitsCompact(const FaceView& face, const scene::Vector& faceNormal,
                 const scene::Material*& lastMaterial) {
  if (const auto& m = face.Material(); m && m.get() != lastMaterial) {
    if (!ExactHalves(m->GetEmissive())) return false;
    lastMaterial = m.get();
  }
  const bool ownNormals = face.VertexNormals();
  if (!ownNormals && !ExactHalves(faceNormal)) return false;
  if (const scene::MeshBuilder::FlatPoint* p = face.FlatPoints()) {
    for (int i = 0; i < face.Count(); ++i)
      if (!ExactHalf(p[i].u) || !ExactHalf(p[i].v)) return false;
    return true;
  }
  for (int i = 0; i < face.Count(); ++i) {
    float u = 0, t = 0;
    face.Uv(i, u, t);
    if (!ExactHalf(u) || !ExactHalf(t)) return false;
    if (ownNormals && !ExactHalves(face.VertexNormal(i, faceNormal))) return false;
  }
  return true;
}

CompactVertex ToCompact(const GpuVertex& v) {
  CompactVertex c{};
  for (int i = 0; i < 3; ++i) {
    c.position[i] = v.position[i];
    c.normal[i] = Half(v.normal[i]);
    c.emissive[i] = Half(v.emissive[i]);
  }
  c.uv[0] = Half(v.uv[0]);
  c.uv[1] = Half(v.uv[1]);
  for (int i = 0; i < 4; ++i) c.color[i] = v.color[i];
  return c;
}

// Every polygon's edges as line pairs; the edges carry the face normal, so that the edges of
// faces turned away can be culled.
std::vector<GpuVertex> EdgeLines(const scene::MeshBuilder& mesh) {
  std::vector<GpuVertex> lines;
  ForEachFace(mesh, [&](const FaceView& face) {
    const int n = face.Count();
    const scene::Vector normal = face.Normal();
    for (int i = 0; i < n && n >= 2; ++i) {
      for (int k : {i, (i + 1) % n}) {
        GpuVertex v = MakeVertex(face, k, normal);
        v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        lines.push_back(v);
      }
      if (n == 2) break;
    }
  });
  return lines;
}

// Both vertex formats carry the same attributes at the same locations; the compact one keeps the
// normal, texture coordinates and emissive colour as half floats.
template <class V>
void SetLayoutOf(GLsizei stride, GLenum smallFloats) {
  auto attribute = [stride](GLuint at, GLint size, GLenum type, GLboolean normalised,
                            size_t offset) {
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, size, type, normalised, stride, reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(V, position));
  attribute(1, 3, smallFloats, GL_FALSE, offsetof(V, normal));
  attribute(2, 2, smallFloats, GL_FALSE, offsetof(V, uv));
  attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V, color));
  attribute(4, 3, smallFloats, GL_FALSE, offsetof(V, emissive));
}

}  // namespace

bool ExactHalf(float f, uint16_t& bits) { return HalfBits(f, bits); }

void SetVertexLayout(GLsizei stride) { SetLayoutOf<GpuVertex>(stride, GL_FLOAT); }

void SetCompactVertexLayout() { SetLayoutOf<CompactVertex>(sizeof(CompactVertex), GL_HALF_FLOAT); }

GpuMesh::GpuMesh(const scene::MeshBuilder& mesh, uint64_t upload)
    : stamp_(mesh.GetStamp()), upload_(upload), mesh_(&mesh) {
  // An opaque polygon to place: its number among the mesh's Face objects, or past them its flat
  // handle. Kept small, as a big map has a million; the centres go once the places are known.
  struct Solid {
    uint32_t ref;
    uint32_t textureOrder;
    uint32_t place = 0;
  };
  const auto faceObjects = static_cast<uint32_t>(mesh.Faces().size());
  auto viewOf = [&](uint32_t ref) {
    return ref < faceObjects ? FaceView(mesh.Faces()[ref].get())
                             : FaceView(&mesh.Flat(), ref - faceObjects);
  };
  std::vector<Solid> solids;
  // A solid's centre and its number, side by side: the places are found by partitioning these in
  // place, which reads them in order instead of through a list of numbers.
  struct Centre {
    float at[3];
    uint32_t solid;
  };
  std::vector<Centre> centres;
  std::map<const scene::Texture*, uint32_t> textureOrder;
  std::vector<std::shared_ptr<scene::Texture>> textures;
  solids.reserve(static_cast<size_t>(mesh.GetFaceCount()));
  centres.reserve(solids.capacity());
  size_t solidCorners = 0, solidIndices = 0, maxCorners = 0;
  bool compact = true;
  const scene::Material* exactGlow = nullptr;
  uint32_t ref = 0;
  // Polygons come in runs of one texture: the last one's order is the likely one.
  const scene::Texture* lastTexture = nullptr;
  uint32_t lastOrder = 0;
  ForEachFace(mesh, [&](const FaceView& face) {
    const uint32_t faceRef = ref++;
    const int n = face.Count();
    if (n < 3) return;
    const scene::Vector normal = face.Normal();
    if ((face.Color() >> 24) < 255) {
      for (int i = 1; i + 1 < n; ++i)
        transparent_.push_back(Triangle{{MakeVertex(face, 0, normal), MakeVertex(face, i, normal),
                                         MakeVertex(face, i + 1, normal)},
                                        face.Texture()});
      return;
    }
    if (textures.empty() || face.Texture().get() != lastTexture) {
      auto [it, fresh] =
          textureOrder.try_emplace(face.Texture().get(), static_cast<uint32_t>(textures.size()));
      if (fresh) textures.push_back(face.Texture());
      lastTexture = face.Texture().get();
      lastOrder = it->second;
    }
    glm::vec3 c(0.0f);
    for (int i = 0; i < n; ++i) {
      const scene::Vector p = face.Position(i);
      c += glm::vec3(p.x, p.y, p.z);
    }
    if (compact) compact = FitsCompact(face, normal, exactGlow);
    solids.push_back({faceRef, lastOrder});
    const float count = static_cast<float>(n);
    centres.push_back(
        {{c.x / count, c.y / count, c.z / count}, static_cast<uint32_t>(solids.size() - 1)});
    solidCorners += static_cast<size_t>(n);
    solidIndices += 3 * static_cast<size_t>(n - 2);
    maxCorners = std::max(maxCorners, static_cast<size_t>(n));
  });

  // Places: the faces' centres split at the median of the longest side until a part is small.
  const size_t perPlace = std::max(kFacesPerPlace, (solids.size() + kMaxPlaces - 1) / kMaxPlaces);
  uint32_t places = 0;
  std::vector<std::pair<size_t, size_t>> todo{{0, centres.size()}};
  while (!todo.empty()) {
    auto [b, e] = todo.back();
    todo.pop_back();
    if (e - b <= perPlace) {
      for (size_t i = b; i < e; ++i) solids[centres[i].solid].place = places;
      ++places;
      continue;
    }
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
      lo[k] = std::numeric_limits<float>::max(), hi[k] = -std::numeric_limits<float>::max();
    for (size_t i = b; i < e; ++i) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], centres[i].at[k]);
        hi[k] = std::max(hi[k], centres[i].at[k]);
      }
    }
    const glm::vec3 ext(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const size_t mid = b + (e - b) / 2;
    std::nth_element(centres.begin() + static_cast<std::ptrdiff_t>(b),
                     centres.begin() + static_cast<std::ptrdiff_t>(mid),
                     centres.begin() + static_cast<std::ptrdiff_t>(e),
                     [axis](const Centre& x, const Centre& y) { return x.at[axis] < y.at[axis]; });
    todo.push_back({mid, e});
    todo.push_back({b, mid});
  }
  std::vector<Centre>().swap(centres);

  // Batches by texture, then place; the faces keep their order inside a batch. The solids are in
  // mesh order, so two stable counting passes (by place, then by texture) order them without a
  // comparison sort; the copy goes before the driver's buffers exist.
  {
    std::vector<Solid> sorted(solids.size());
    auto countInto = [](const std::vector<Solid>& from, std::vector<Solid>& to, size_t keys,
                        auto key) {
      std::vector<size_t> start(keys + 1, 0);
      for (const Solid& s : from) ++start[key(s) + 1];
      for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
      for (const Solid& s : from) to[start[key(s)]++] = s;
    };
    countInto(solids, sorted, places, [](const Solid& s) { return size_t{s.place}; });
    countInto(sorted, solids, textures.size(),
              [](const Solid& s) { return size_t{s.textureOrder}; });
  }
  // Each polygon's corners go up once and its triangles as a fan of indices into them: a quad
  // costs four vertices instead of six. Indices are 16 bits, counted from the batch's first
  // vertex, unless a single polygon has more corners than that can count.
  indexType_ = maxCorners > kMaxBatchVertices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  stride_ = compact ? sizeof(CompactVertex) : sizeof(GpuVertex);
  const size_t indexSize = indexType_ == GL_UNSIGNED_INT ? 4 : 2;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLenum usage = mesh.IsOptimized() ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(solidCorners) * stride_, nullptr, usage);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(solidIndices * indexSize), nullptr,
               usage);
  // The buffers are filled in pieces: a big map's whole vertex list never sits in memory beside
  // the driver's copy of it. Only the staging of the chosen vertex and index formats is used.
  constexpr size_t kPiece = 16384;
  std::vector<GpuVertex> vertices;
  std::vector<CompactVertex> compactVertices;
  std::vector<uint32_t> indices;
  std::vector<uint16_t> shortIndices;
  const size_t pieceVertices = std::min(solidCorners, kPiece);
  const size_t pieceIndices = std::min(solidIndices, 3 * kPiece);
  if (compact) {
    compactVertices.reserve(pieceVertices);
  } else {
    vertices.reserve(pieceVertices);
  }
  if (indexType_ == GL_UNSIGNED_SHORT) {
    shortIndices.reserve(pieceIndices);
  } else {
    indices.reserve(pieceIndices);
  }
  auto staged = [&] { return compact ? compactVertices.size() : vertices.size(); };
  auto stagedIndices = [&] {
    return indexType_ == GL_UNSIGNED_SHORT ? shortIndices.size() : indices.size();
  };
  size_t verticesWritten = 0, indicesWritten = 0;
  auto flush = [&] {
    const size_t count = staged(), indexCount = stagedIndices();
    const void* vertexData =
        compact ? static_cast<const void*>(compactVertices.data()) : vertices.data();
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(verticesWritten) * stride_,
                    static_cast<GLsizeiptr>(count) * stride_, vertexData);
    const void* data = indexType_ == GL_UNSIGNED_SHORT
                           ? static_cast<const void*>(shortIndices.data())
                           : indices.data();
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(indicesWritten * indexSize),
                    static_cast<GLsizeiptr>(indexCount * indexSize), data);
    verticesWritten += count;
    indicesWritten += indexCount;
    vertices.clear();
    compactVertices.clear();
    indices.clear();
    shortIndices.clear();
  };
  // Occluders: every polygon of a small mesh; of a big one the largest, ties taken in order.
  float occluderArea = 0;
  size_t occluderTies = solids.size();
  if (solids.size() > kMaxOccluders) {
    allOccluders_ = false;
    std::vector<float> areas;
    areas.reserve(solids.size());
    for (const Solid& s : solids) {
      const FaceView face = viewOf(s.ref);
      areas.push_back(PolygonArea(face.Count(), [&face](int i) { return face.Position(i); }));
    }
    std::nth_element(areas.begin(), areas.begin() + kMaxOccluders - 1, areas.end(),
                     std::greater<float>());
    occluderArea = areas[kMaxOccluders - 1];
    occluderTies = kMaxOccluders - static_cast<size_t>(std::count_if(
                                       areas.begin(), areas.end(),
                                       [occluderArea](float x) { return x > occluderArea; }));
  }
  size_t batchVertices = 0;
  for (size_t k = 0; k < solids.size(); ++k) {
    const Solid& s = solids[k];
    const FaceView face = viewOf(s.ref);
    const int n = face.Count();
    const size_t corners = static_cast<size_t>(n);
    if (staged() + corners > pieceVertices || stagedIndices() + 3 * (corners - 2) > pieceIndices)
      flush();
    const size_t at = verticesWritten + staged();
    if (k == 0 || s.textureOrder != solids[k - 1].textureOrder || s.place != solids[k - 1].place ||
        (indexType_ == GL_UNSIGNED_SHORT && batchVertices + corners > kMaxBatchVertices)) {
      batches_.push_back(Batch{textures[s.textureOrder],
                               static_cast<GLint>(indicesWritten + stagedIndices()), 0,
                               static_cast<GLint>(at), glm::vec3(std::numeric_limits<float>::max()),
                               glm::vec3(-std::numeric_limits<float>::max()), 0, 0});
      batchVertices = 0;
    }
    Batch& batch = batches_.back();
    float lo[3] = {batch.lo.x, batch.lo.y, batch.lo.z},
          hi[3] = {batch.hi.x, batch.hi.y, batch.hi.z};
    const scene::Vector normal = face.Normal();
    // What the corners share (normal, colour, glow) is made once per polygon; a Face object's
    // corners with normals of their own set theirs.
    GpuVertex v = MakeVertex(face, 0, normal);
    const bool ownNormals = face.VertexNormals();
    CompactVertex cv{};
    if (compact) cv = ToCompact(v);
    const scene::MeshBuilder::FlatPoint* flat = face.FlatPoints();
    for (int i = 0; i < n; ++i) {
      scene::Vector p;
      float u = 0, t = 0;
      if (flat) {
        p = {flat[i].x, flat[i].y, flat[i].z};
        u = flat[i].u;
        t = flat[i].v;
      } else {
        p = face.Position(i);
        face.Uv(i, u, t);
      }
      const scene::Vector vn = ownNormals ? face.VertexNormal(i, normal) : normal;
      // Every field is stored on its own: a vertex pieced together field by field and then
      // copied whole would be read back before its pieces are written, which stalls.
      if (compact) {
        CompactVertex& out = compactVertices.emplace_back();
        out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
        if (ownNormals) {
          out.normal[0] = Half(vn.x), out.normal[1] = Half(vn.y), out.normal[2] = Half(vn.z);
        } else {
          for (int k = 0; k < 3; ++k) out.normal[k] = cv.normal[k];
        }
        out.uv[0] = Half(u), out.uv[1] = Half(t);
        for (int k = 0; k < 3; ++k) out.emissive[k] = cv.emissive[k];
        for (int k = 0; k < 4; ++k) out.color[k] = cv.color[k];
      } else {
        GpuVertex& out = vertices.emplace_back();
        out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
        out.normal[0] = vn.x, out.normal[1] = vn.y, out.normal[2] = vn.z;
        out.uv[0] = u, out.uv[1] = t;
        for (int k = 0; k < 4; ++k) out.color[k] = v.color[k];
        for (int k = 0; k < 3; ++k) out.emissive[k] = v.emissive[k];
      }
      lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y), lo[2] = std::min(lo[2], p.z);
      hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y), hi[2] = std::max(hi[2], p.z);
    }
    batch.lo = glm::vec3(lo[0], lo[1], lo[2]);
    batch.hi = glm::vec3(hi[0], hi[1], hi[2]);
    const size_t cornersBefore = occluderCorners_.size();
    for (int i = 0; i < n; ++i) {
      const scene::Vector p =
          flat ? scene::Vector{flat[i].x, flat[i].y, flat[i].z} : face.Position(i);
      occluderCorners_.emplace_back(p.x, p.y, p.z);
    }
    const float area = PolygonArea(n, [&](int i) {
      const glm::vec3& p = occluderCorners_[cornersBefore + static_cast<size_t>(i)];
      return scene::Vector{p.x, p.y, p.z};
    });
    if (area > occluderArea || (area == occluderArea && occluderTies > 0)) {
      if (area == occluderArea) --occluderTies;
      if (batch.occluderCount == 0)
        batch.occluderFirst = static_cast<uint32_t>(occluderStart_.size() - 1);
      ++batch.occluderCount;
      occluderStart_.push_back(static_cast<uint32_t>(occluderCorners_.size()));
    } else {
      occluderCorners_.resize(cornersBefore);
    }
    const auto base = static_cast<uint32_t>(batchVertices);
    for (uint32_t i = 1; i + 1 < corners; ++i) {
      if (indexType_ == GL_UNSIGNED_SHORT) {
        for (uint32_t c : {0u, i, i + 1}) shortIndices.push_back(static_cast<uint16_t>(base + c));
      } else {
        for (uint32_t c : {0u, i, i + 1}) indices.push_back(base + c);
      }
    }
    batchVertices += corners;
    batch.count = static_cast<GLsizei>(indicesWritten + stagedIndices()) - batch.first;
  }
  if (staged() > 0) flush();
  indexCount_ = static_cast<GLsizei>(indicesWritten);
  if (compact) {
    SetCompactVertexLayout();
  } else {
    SetVertexLayout();
  }
  glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &vao_);
  if (lineVao_) {
    glDeleteBuffers(1, &lineVbo_);
    glDeleteVertexArrays(1, &lineVao_);
  }
}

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
