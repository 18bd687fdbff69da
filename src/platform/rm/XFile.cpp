// .x mesh files: Assimp reads them back to the file's own left-handed values; saving is ours.
#include "platform/rm/XFile.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/Paths.h"
#include "platform/RuntimeError.h"

namespace rm {

namespace {

// Converts between .x files and a mesh's faces. Load resolves the path, lets Assimp parse the
// file, turns its materials into shared objects and then appends one Face per polygon. Save goes
// the other way: it flattens the faces into parallel vertex lists and a table of distinct
// materials, formats the whole text in memory and writes it in one go. MeshBuilder's own Load and
// Save, at the end, forward to these two.
bool IsFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return static_cast<bool>(f);
}

// What a face takes from its file material: opaque white and no texture unless the file says
// otherwise.
struct MaterialOf {
  Color color = 0xFFFFFFFFu;
  std::shared_ptr<Material> material;
  std::shared_ptr<Texture> texture;
};

MaterialOf ReadMaterial(const aiMaterial* m, const MeshBuilder::TextureLoader& loadTexture) {
  MaterialOf out;
  aiColor4D diffuse(1, 1, 1, 1);
  if (m->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) {
    out.color = CreateColorRGBA(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
  }
  auto material = Material::Create();
  float power = 0;
  // Each property is set only when the file has it; otherwise the new Material keeps its own
  // default.
  if (m->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) material->SetPower(power);
  aiColor3D c(0, 0, 0);
  if (m->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) material->SetSpecular(c.r, c.g, c.b);
  c = aiColor3D(0, 0, 0);
  if (m->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) material->SetEmissive(c.r, c.g, c.b);
  out.material = material;
  aiString name;
  // An empty std::function throws when called, so the loader is tested before use.
  if (loadTexture && m->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS && name.length > 0) {
    out.texture = loadTexture(name.C_Str());
  }
  return out;
}

std::string Num(float v) {
  char buf[32];
  // Nine significant digits are enough to get the same float back: 0.1f is written as 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The text .x form escapes nothing: a quote in a texture name would end the string early.
std::string QuoteFree(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '"') out += c;
  }
  return out;
}

}  // namespace

void XFile::Load(MeshBuilder& mesh, const std::string& path, const MeshBuilder::TextureLoader& loadTexture) {
  std::string real = platform::ResolvePath(path);
  // Checked before the import because ReadFile returns null for a missing file as well, which
  // would then be reported as a bad mesh (5) instead of a missing file (53).
  if (real.empty() || !IsFile(real)) platform::Raise(platform::kErrFileNotFound);
  Assimp::Importer importer;
  // The importer turns .x into right-handed data (z negated, winding flipped, v mirrored);
  // converting to left-handed gives the file's own values back.
  const aiScene* scene = importer.ReadFile(
      real, aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure);
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
    platform::Raise(platform::kErrInvalidCall, "Not a mesh file: " + path);
  }
  std::vector<MaterialOf> materials;
  materials.reserve(scene->mNumMaterials);
  // Materials are converted once, before any face is added, so faces with the same index share one
  // Material and one texture, and the loader runs at most once per material. A failure up to here
  // leaves the mesh as it was.
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) materials.push_back(ReadMaterial(scene->mMaterials[i], loadTexture));

  for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
    const aiMesh* m = scene->mMeshes[mi];
    // The pointer into the vector stays valid because nothing is appended after the loop above. An
    // index out of range gives null, and the face keeps its default look.
    const MaterialOf* mat = m->mMaterialIndex < materials.size() ? &materials[m->mMaterialIndex] : nullptr;
    for (unsigned fi = 0; fi < m->mNumFaces; ++fi) {
      const aiFace& f = m->mFaces[fi];
      auto face = Face::Create();
      for (unsigned k = 0; k < f.mNumIndices; ++k) {
        unsigned idx = f.mIndices[k];
        // An index outside the vertex array is skipped, so the face ends up with fewer vertices
        // than the polygon has indices.
        if (idx >= m->mNumVertices) continue;
        const aiVector3D& p = m->mVertices[idx];
        if (m->mNormals) {
          const aiVector3D& n = m->mNormals[idx];
          face->AddVertexAndNormal(p.x, p.y, p.z, n.x, n.y, n.z);
        } else {
          face->AddVertex(p.x, p.y, p.z);
        }
        if (m->mTextureCoords[0]) {
          const aiVector3D& t = m->mTextureCoords[0][idx];
          // Addresses the vertex just added rather than k, since the two differ after a skip: if k
          // = 1 was skipped, k = 2 is vertex 1.
          face->SetTextureCoordinates(face->GetVertexCount() - 1, t.x, t.y);
        }
      }
      if (mat) {
        face->SetColor(mat->color);
        face->SetMaterial(mat->material);
        if (mat->texture) face->SetTexture(mat->texture);
      }
      mesh.AddFace(face);
    }
  }
}

void XFile::Save(const MeshBuilder& mesh, const std::string& path) {
  const auto& faces = mesh.Faces();
  std::vector<Vector> positions, normals;
  std::vector<std::pair<float, float>> uvs;
  std::vector<std::vector<int>> polygons;
  // Faces that look the same share one material entry.
  using Key = std::tuple<Color, float, float, float, float, float, float, float, std::string>;
  std::map<Key, int> materialIndex;
  std::vector<Key> materialList;
  std::vector<int> faceMaterial;
  for (const auto& face : faces) {
    std::vector<int> poly;
    for (int i = 0; i < face->GetVertexCount(); ++i) {
      // Vertices are not shared between faces: each corner gets a new index, valid in positions,
      // normals and uvs alike. The three lists must therefore grow together.
      poly.push_back(static_cast<int>(positions.size()));
      positions.push_back(face->GetVertex(i));
      // A vertex without a normal of its own is written with the face's computed one, so the file
      // holds an explicit normal for every corner.
      normals.push_back(face->GetVertexNormal(i));
      float u = 0, v = 0;
      face->GetTextureCoordinates(i, u, v);
      uvs.emplace_back(u, v);
    }
    polygons.push_back(std::move(poly));
    const auto& m = face->GetMaterial();
    Vector specular = m ? m->GetSpecular() : Vector{};
    Vector emis = m ? m->GetEmissive() : Vector{};
    // A face without a material counts as one with zero power, specular and emissive, so the two
    // can share an entry.
    Key key{face->GetColor(), m ? m->GetPower() : 0.0f, specular.x, specular.y, specular.z, emis.x, emis.y, emis.z,
            face->GetTexture() ? QuoteFree(face->GetTexture()->GetName()) : std::string()};
    auto it = materialIndex.find(key);
    if (it == materialIndex.end()) {
      // The index is the position the key is about to take in materialList, so entries keep the
      // order of first use. Faces coloured red, blue, red and otherwise alike get 0, 1, 0 and two
      // entries.
      it = materialIndex.emplace(key, static_cast<int>(materialList.size())).first;
      materialList.push_back(key);
    }
    faceMaterial.push_back(it->second);
  }

  std::ostringstream out;
  out << "xof 0303txt 0032\n\n";
  // Writes a count and then the items, with a comma after each but the last, which gets a
  // semicolon. Items bring their own closing semicolon, so the last one ends in two. An empty list
  // still gets its terminator.
  auto writeList = [&out](size_t count, auto&& item) {
    out << " " << count << ";\n";
    for (size_t i = 0; i < count; ++i) out << "  " << item(i) << (i + 1 < count ? ",\n" : ";\n");
    if (count == 0) out << "  ;\n";
  };
  auto writeFaces = [&](void) {
    writeList(polygons.size(), [&](size_t i) {
      // A quad followed by a triangle gives "4;0,1,2,3;" and "3;4,5,6;". A face without vertices
      // gives "0;;", keeping its place so that the material indices still line up.
      std::string s = std::to_string(polygons[i].size());
      for (size_t k = 0; k < polygons[i].size(); ++k) {
        s += k ? ',' : ';';
        s += std::to_string(polygons[i][k]);
      }
      if (polygons[i].empty()) s += ';';
      s += ';';
      return s;
    });
  };
  out << "Mesh Map {\n";
  writeList(positions.size(), [&](size_t i) {
    return Num(positions[i].x) + ";" + Num(positions[i].y) + ";" + Num(positions[i].z) + ";";
  });
  writeFaces();
  out << " MeshNormals {\n";
  writeList(normals.size(),
            [&](size_t i) { return Num(normals[i].x) + ";" + Num(normals[i].y) + ";" + Num(normals[i].z) + ";"; });
  // The same index lists serve the normals, because normal i belongs to position i.
  writeFaces();
  out << " }\n MeshTextureCoords {\n";
  writeList(uvs.size(), [&](size_t i) { return Num(uvs[i].first) + ";" + Num(uvs[i].second) + ";"; });
  // This list starts with two counts, materials and then faces, so writeList does not fit and the
  // separators are written by hand.
  out << " }\n MeshMaterialList {\n  " << materialList.size() << ";\n  " << faceMaterial.size() << ";\n";
  for (size_t i = 0; i < faceMaterial.size(); ++i) {
    out << "  " << faceMaterial[i] << (i + 1 < faceMaterial.size() ? ",\n" : ";\n");
  }
  if (faceMaterial.empty()) out << "  ;\n";
  for (const Key& k : materialList) {
    // The key's fields come out in the order the Material block needs: colour with alpha, power,
    // specular, emissive.
    Color c = std::get<0>(k);
    out << "  Material {\n   " << Num(ColorRed(c)) << ";" << Num(ColorGreen(c)) << ";" << Num(ColorBlue(c)) << ";"
        << Num(ColorAlpha(c)) << ";;\n   " << Num(std::get<1>(k)) << ";\n   " << Num(std::get<2>(k)) << ";"
        << Num(std::get<3>(k)) << ";" << Num(std::get<4>(k)) << ";;\n   " << Num(std::get<5>(k)) << ";"
        << Num(std::get<6>(k)) << ";" << Num(std::get<7>(k)) << ";;\n";
    if (!std::get<8>(k).empty()) out << "   TextureFilename {\n    \"" << std::get<8>(k) << "\";\n   }\n";
    out << "  }\n";
  }
  out << " }\n}\n";

  std::string real = platform::ResolvePath(path);
  // Opening truncates an existing file, so it waits until the whole text has been built.
  std::ofstream file(real, std::ios::binary | std::ios::trunc);
  if (!file) platform::Raise(platform::kErrPathAccess);
  const std::string text = out.str();
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  // Closing flushes the buffer, so a write that fails late, as on a full disk, shows only now.
  if (!file) platform::Raise(platform::kErrPathAccess);
}

}  // namespace rm

namespace rm {

void MeshBuilder::Load(const std::string& path, const TextureLoader& loadTexture) {
  XFile::Load(*this, path, loadTexture);
  // AddFace has already stamped the mesh for each face; this also covers a file that yields none.
  Touch();
}

void MeshBuilder::Save(const std::string& path) const { XFile::Save(*this, path); }

}  // namespace rm
