// The mesh reader: a short-lived process that parses one .x file with Assimp and writes its
// meshes and materials in our plain form. Whatever the parser does with a bad file (crash, stack
// overflow, runaway memory or time) ends here, within the limits set below, not in the game.
//
// Usage: quillmere-meshreader MEMORY_BYTES CPU_SECONDS < file.x > answer
// The answer is "OK" + the encoded model, or "NO" + a reason; exit status 0 either way.
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/resource.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/scene/MeshData.h"

namespace {

void Limit(int resource, rlim_t value) {
  rlimit r{value, value};
  setrlimit(resource, &r);
}

bool WriteAll(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

scene::meshdata::MaterialData ReadMaterial(const aiMaterial* m) {
  scene::meshdata::MaterialData out;
  aiColor4D diffuse(1, 1, 1, 1);
  if (m->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) {
    out.Diffuse[0] = diffuse.r, out.Diffuse[1] = diffuse.g, out.Diffuse[2] = diffuse.b,
    out.Diffuse[3] = diffuse.a;
  }
  float power = 0;
  if (m->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) out.Power = power;
  aiColor3D c(0, 0, 0);
  if (m->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS)
    out.Specular[0] = c.r, out.Specular[1] = c.g, out.Specular[2] = c.b;
  c = aiColor3D(0, 0, 0);
  if (m->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS)
    out.Emissive[0] = c.r, out.Emissive[1] = c.g, out.Emissive[2] = c.b;
  aiString name;
  if (m->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS)
    out.TextureName.assign(name.C_Str(), name.length);
  return out;
}

std::string Read(const std::string& text) {
  Assimp::Importer importer;
  // The importer turns .x into right-handed data (z negated, winding flipped, v mirrored);
  // converting to left-handed gives the file's own values back.
  const aiScene* scene =
      importer.ReadFileFromMemory(text.data(), text.size(),
                                  aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices |
                                      aiProcess_ValidateDataStructure,
                                  "x");
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
    return std::string("NO") + importer.GetErrorString();
  }
  scene::meshdata::Model model;
  for (unsigned i = 0; i < scene->mNumMaterials; ++i)
    model.Materials.push_back(ReadMaterial(scene->mMaterials[i]));
  for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
    const aiMesh* m = scene->mMeshes[mi];
    scene::meshdata::MeshData out;
    out.Material = m->mMaterialIndex;
    for (unsigned v = 0; v < m->mNumVertices; ++v) {
      out.Positions.insert(out.Positions.end(),
                           {m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z});
      if (m->mNormals)
        out.Normals.insert(out.Normals.end(),
                           {m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z});
      if (m->mTextureCoords[0]) {
        out.TexCoords.insert(out.TexCoords.end(),
                             {m->mTextureCoords[0][v].x, m->mTextureCoords[0][v].y});
      }
    }
    for (unsigned fi = 0; fi < m->mNumFaces; ++fi) {
      const aiFace& f = m->mFaces[fi];
      out.FaceSizes.push_back(f.mNumIndices);
      out.FaceIndices.insert(out.FaceIndices.end(), f.mIndices, f.mIndices + f.mNumIndices);
    }
    model.Meshes.push_back(std::move(out));
  }
  return "OK" + scene::meshdata::Encode(model);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // No core files from a crash, no files written, and bounded memory and processor time.
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_FSIZE, 0);
  Limit(RLIMIT_AS, static_cast<rlim_t>(std::strtoull(argv[1], nullptr, 10)));
  Limit(RLIMIT_CPU, static_cast<rlim_t>(std::strtoull(argv[2], nullptr, 10)));
  std::string text;
  char buf[1 << 16];
  while (true) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 3;
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  std::string answer;
  try {
    answer = Read(text);
  } catch (const std::exception& e) {
    answer = std::string("NO") + e.what();
  }
  return WriteAll(answer) ? 0 : 3;
}
