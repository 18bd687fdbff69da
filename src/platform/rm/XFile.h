// Reads and writes .x mesh files for MeshBuilder: Assimp reads them, our own writer saves them.
#pragma once
#include <string>

#include "platform/rm/MeshBuilder.h"

namespace rm {

class XFile {
 public:
  // Appends the file's polygons to `mesh` with the file's own (left-handed) positions, normals,
  // winding and texture coordinates, each face with its material's colour, specular power and
  // emissive colour, and the texture that `loadTexture` gives for the material's texture file
  // name (untextured when it gives null or there is no loader). Frame transforms of the file are
  // applied to the positions. Raises 53 for a missing file, 5 for one that is not a mesh.
  static void Load(MeshBuilder& mesh, const std::string& path, const MeshBuilder::TextureLoader& loadTexture);

  // Writes every face with its vertices, vertex normals, texture coordinates, colour, material
  // and texture name (the texture's visual name) as a text .x file that Load reads back with the
  // same values. Raises 75 when the file cannot be written.
  static void Save(const MeshBuilder& mesh, const std::string& path);
};

}  // namespace rm
