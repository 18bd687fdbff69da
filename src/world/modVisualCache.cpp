// Cache lookups by name on FR_Cache, creating entries on a miss.
#include "world/modVisualCache.h"

#include "platform/RuntimeError.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "world/DisplayGlobals.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modTextureCache.h"

namespace modVisualCache {

namespace {

template <class Make>
std::shared_ptr<rm::Visual> Find(const std::string& fileName, Make make) {
  if (!modWorld::FR_Cache) platform::Raise(platform::kErrObjectNotSet);
  const std::string key = modTextureCache::AfterLastBackslash(fileName);
  for (int i = 0; i < modWorld::FR_Cache->GetVisualCount(); ++i) {
    const auto& v = modWorld::FR_Cache->GetVisual(i);
    if (v->GetName() == key) return v;
  }
  std::shared_ptr<rm::Visual> made = make();
  modWorld::FR_Cache->AddVisual(made);
  return made;
}

}  // namespace

std::shared_ptr<rm::Visual> GetVisual(world::gTexture& texture) {
  return Find(texture.FileName(), [&] { return modTextureCache::CreateTextureVisual(texture); });
}

std::shared_ptr<rm::Visual> GetVisual(world::gMesh& mesh) {
  return Find(mesh.FileName, [&] { return modTextureCache::LoadMeshVisual(mesh); });
}

}  // namespace modVisualCache
