// Reads and writes .x mesh files for MeshBuilder: Assimp reads them, our own writer saves them.
#pragma once
#include <string>
#include <string_view>

#include "platform/scene/MeshBuilder.h"

namespace scene {

// The mesh reader: a program beside the game that parses one file per run in its own process.
inline constexpr const char* kMeshReaderName = "quillmere-meshreader";
// Its limits: address space, processor time, and the time the game waits for it.
inline constexpr unsigned long long kMeshReaderMemory = 2ull << 30;
inline constexpr int kMeshReaderCpuSeconds = 20;
inline constexpr int kMeshReaderWallSeconds = 30;
// The largest answer the game takes (the plain form of the file's meshes).
inline constexpr size_t kMeshAnswerLimit = 256u << 20;

class XFile {
 public:
  // Appends the file's polygons to `mesh` with the file's own (left-handed) positions, normals,
  // winding and texture coordinates, each face with its material's colour, specular power and
  // emissive colour, and the texture that `loadTexture` gives for the material's texture file
  // name (untextured when it gives null or there is no loader). Frame transforms of the file are
  // applied to the positions. The parsing runs in the mesh reader process, so a file that
  // crashes the parser or runs away with memory or time costs only that process. Raises 53 for a
  // missing file, 75 for one that is not a regular file or is too long, 5 for one that is not a
  // mesh (the reader refused it, crashed, or ran past its limits); every error names the file.
  static void Load(MeshBuilder& mesh, const std::string& path,
                   const MeshBuilder::TextureLoader& loadTexture);
  // The second half of Load: the mesh reader's answer (any bytes) turned into faces of `mesh`;
  // an answer that is a refusal or damaged raises 5 "Not a mesh file: <shown> (...)".
  static void LoadAnswer(MeshBuilder& mesh, std::string_view answer, const std::string& shown,
                         const MeshBuilder::TextureLoader& loadTexture);

  // Writes every face with its vertices, vertex normals, texture coordinates, colour, material
  // and texture name (the texture's visual name) as a text .x file that Load reads back with the
  // same values. Raises 75 when the file cannot be written.
  static void Save(const MeshBuilder& mesh, const std::string& path);
};

}  // namespace scene
