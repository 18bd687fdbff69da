// The world's mesh saved as a .x file under Data/Objects/Worlds, and reading back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/Textures.h"
#include "world/gFace.h"
#include "world/gMap.h"
#include "world/gTexture.h"

namespace {

// Saves a one-triangle map to a .x file, loads it back through a callback that records the texture
// names, and then checks that a climbing save name is refused.
class XFiles : public WorldFixture {};

TEST_F(XFiles, SaveMeshWritesTheMapMeshUnderObjectsWorlds) {
  std::string data = TempDir();
  // The save writes into the Data folder, so it gets a copy.
  std::filesystem::copy(FixtureData(), data, std::filesystem::copy_options::recursive);
  ctx.DataPath = data;
  world::gMap map(ctx);
  auto face = map.CreateFace();
  face->Texture->SetFileName(ctx, "wall");
  face->AddVertex(0, 0, 1, 0, 1);
  face->AddVertex(0, 1, 1, 0, 0);
  face->AddVertex(1, 1, 1, 1, 0);
  map.LoadObject();
  map.SaveMesh("saved");
  auto back = scene::MeshBuilder::Create();
  std::vector<std::string> names;
  back->Load(data + "/Objects/Worlds/saved.x", [&](const std::string& n) {
    names.push_back(n);
    return support::NamedTexture(n);
  });
  ASSERT_EQ(back->GetFaceCount(), 1);
  EXPECT_EQ(back->GetFace(0)->GetVertex(2), (scene::Vector{1, 1, 1}));
  // The face was given "wall", but the file carries the resolved name with its extension.
  EXPECT_EQ(names, (std::vector<std::string>{"wall.bmp"}));
  try {
    // Returning normally reaches FAIL, so the name has to raise the path access error.
    map.SaveMesh("..\\..\\escape");
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrPathAccess);
  }
}

}  // namespace
