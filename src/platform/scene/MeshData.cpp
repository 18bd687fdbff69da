// The plain mesh form: written by the mesh reader process, read back by the game.
#include "platform/scene/MeshData.h"

#include <cstring>

namespace scene::meshdata {

namespace {

// Turns a Model into one flat byte string and back. Encode appends a tag, then the materials, then
// the meshes; Decode takes the same fields in the same order through a Reader, so a change on one
// side needs its twin on the other. The Reader eats bytes from the front of its view and keeps a
// failure in `ok`, which lets Decode do several reads in a row and test once.
constexpr char kTag[4] = {'Q', 'M', 'M', '1'};

void PutU32(std::string& out, uint32_t v) {
  // The low byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void PutF32(std::string& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
void PutFloats(std::string& out, const std::vector<float>& v) {
  PutU32(out, static_cast<uint32_t>(v.size()));
  for (float f : v) PutF32(out, f);
}
void PutU32s(std::string& out, const std::vector<uint32_t>& v) {
  PutU32(out, static_cast<uint32_t>(v.size()));
  for (uint32_t i : v) PutU32(out, i);
}

struct Reader {
  std::string_view rest;
  bool ok = true;

  uint32_t U32() {
    if (rest.size() < 4) return Fail();
    uint32_t v = 0;
    // Starts from the highest byte. The unsigned cast keeps a byte such as 0xFF from spreading its
    // sign over the bits above it.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(rest[i]);
    rest.remove_prefix(4);
    return v;
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // A count of items of at least `itemBytes` each, no more than the bytes left can hold.
  uint32_t Count(size_t itemBytes) {
    uint32_t n = U32();
    // Multiplied in 64 bits: in 32 bits, 0x40000000 items of 4 bytes would wrap to 0 and pass.
    if (ok && static_cast<uint64_t>(n) * itemBytes > rest.size()) return Fail();
    return n;
  }
  void Floats(std::vector<float>& out) {
    uint32_t n = Count(4);
    out.resize(n);
    for (uint32_t i = 0; i < n && ok; ++i) out[i] = F32();
  }
  void U32s(std::vector<uint32_t>& out) {
    uint32_t n = Count(4);
    out.resize(n);
    for (uint32_t i = 0; i < n && ok; ++i) out[i] = U32();
  }
  std::string String() {
    uint32_t n = Count(1);
    if (!ok) return {};
    std::string s(rest.substr(0, n));
    rest.remove_prefix(n);
    return s;
  }
  // Dropping the remaining bytes makes later U32 calls fail too, so counts read after a failure
  // are 0.
  uint32_t Fail() {
    ok = false;
    rest = {};
    return 0;
  }
};

}  // namespace

std::string Encode(const Model& model) {
  std::string out(kTag, sizeof kTag);
  PutU32(out, static_cast<uint32_t>(model.Materials.size()));
  for (const MaterialData& m : model.Materials) {
    for (float f : m.Diffuse) PutF32(out, f);
    PutF32(out, m.Power);
    for (float f : m.Specular) PutF32(out, f);
    for (float f : m.Emissive) PutF32(out, f);
    PutU32(out, static_cast<uint32_t>(m.TextureName.size()));
    out += m.TextureName;
  }
  PutU32(out, static_cast<uint32_t>(model.Meshes.size()));
  for (const MeshData& m : model.Meshes) {
    PutU32(out, m.Material);
    PutFloats(out, m.Positions);
    PutFloats(out, m.Normals);
    PutFloats(out, m.TexCoords);
    PutU32s(out, m.FaceSizes);
    PutU32s(out, m.FaceIndices);
  }
  return out;
}

bool Decode(std::string_view bytes, Model& model, std::string& why) {
  model = Model{};
  if (bytes.size() < sizeof kTag || std::memcmp(bytes.data(), kTag, sizeof kTag) != 0) {
    why = "not a mesh reader's answer";
    return false;
  }
  Reader r{bytes.substr(sizeof kTag)};
  // The least a material takes: 4 + 1 + 3 + 3 floats and the length of an empty name, 12 values of
  // 4 bytes.
  const uint32_t materials = r.Count(4 * 12);
  model.Materials.resize(materials);
  for (MaterialData& m : model.Materials) {
    if (!r.ok) break;
    for (float& f : m.Diffuse) f = r.F32();
    m.Power = r.F32();
    for (float& f : m.Specular) f = r.F32();
    for (float& f : m.Emissive) f = r.F32();
    m.TextureName = r.String();
  }
  // The least a mesh takes: its material index and five list counts.
  const uint32_t meshes = r.Count(4 * 6);
  model.Meshes.resize(meshes);
  for (MeshData& m : model.Meshes) {
    if (!r.ok) break;
    m.Material = r.U32();
    r.Floats(m.Positions);
    r.Floats(m.Normals);
    r.Floats(m.TexCoords);
    const size_t vertices = m.Positions.size() / 3;
    // XFile::LoadAnswer checks an index against the positions only, so the other lists must match
    // them: 4 vertices mean 12 position numbers, 0 or 12 normal numbers and 0 or 8 texture
    // numbers.
    if (m.Positions.size() % 3 != 0 || (!m.Normals.empty() && m.Normals.size() != vertices * 3) ||
        (!m.TexCoords.empty() && m.TexCoords.size() != vertices * 2)) {
      r.Fail();
      break;
    }
    r.U32s(m.FaceSizes);
    r.U32s(m.FaceIndices);
    // Summed in 64 bits so that large sizes cannot wrap round to the right total. LoadAnswer steps
    // through FaceIndices relying on this match.
    uint64_t total = 0;
    for (uint32_t n : m.FaceSizes) total += n;
    if (total != m.FaceIndices.size()) {
      r.Fail();
      break;
    }
  }
  // Bytes left over count as damage too. `why` is written only on failure, and LoadAnswer depends
  // on that.
  if (!r.ok || !r.rest.empty()) {
    model = Model{};
    why = "a damaged answer from the mesh reader";
    return false;
  }
  return true;
}

}  // namespace scene::meshdata
