// A model from a mesh file placed in the world with an origin, a scale and one rotation.
#pragma once
#include <memory>
#include <string>

namespace scene {
class Frame;
class MeshBuilder;
class Visual;
}  // namespace scene

namespace world {

// Every number starts at 0: a mesh without a scale line is loaded at scale 0 (a point).
class gMesh {
 public:
  float X = 0, Y = 0, z = 0;  // world coordinates
  // Applied when the file is first loaded; later meshes of the same file share that scale.
  float ScaleX = 0, ScaleY = 0, ScaleZ = 0;
  // Degrees; only the first non-zero of the three is applied.
  float RotateX = 0, RotateY = 0, RotateZ = 0;
  bool MapMesh = false;  // under Objects\Worlds: its "{" textures get the colour key
  std::string FileName;  // full game path of the .x file

  std::shared_ptr<scene::Frame> MeshFrame;
  // The model (named like its type, as the rules name it).
  std::shared_ptr<scene::MeshBuilder> MeshBuilder;

  // Places `model`, the visual cache's model for this mesh object (gMap::LoadMesh asks for it).
  void LoadObject(const std::shared_ptr<scene::Visual>& model,
                  const std::shared_ptr<scene::Frame>& FR_Map);
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map);
};

}  // namespace world
