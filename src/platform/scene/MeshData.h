// A mesh file's contents in our own plain form: what the mesh reader process hands back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scene::meshdata {

struct MaterialData {
  float Diffuse[4] = {1, 1, 1, 1};  // red, green, blue, alpha
  float Power = 0;
  float Specular[3] = {0, 0, 0};
  float Emissive[3] = {0, 0, 0};
  std::string TextureName;  // empty: untextured
};

struct MeshData {
  uint32_t Material = 0;              // index into Model::Materials; past its end means none
  std::vector<float> Positions;       // x, y, z per vertex
  std::vector<float> Normals;         // empty, or x, y, z per vertex
  std::vector<float> TexCoords;       // empty, or u, v per vertex
  std::vector<uint32_t> FaceSizes;    // vertices of each face, in order
  std::vector<uint32_t> FaceIndices;  // all faces' vertex indices one after another (not checked
                                      // against the vertices: the user skips those past the end)
};

struct Model {
  std::vector<MaterialData> Materials;
  std::vector<MeshData> Meshes;
};

// Little-endian counts and single-precision numbers behind a tag; strings with their length.
std::string Encode(const Model& model);
// Reads what Encode wrote. Every count is checked against the bytes left before anything is
// allocated, so arbitrary bytes give false (with `why`), never a crash or a huge allocation.
bool Decode(std::string_view bytes, Model& model, std::string& why);

}  // namespace scene::meshdata
