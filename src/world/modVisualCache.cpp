// Cache lookups by name on FR_Cache, creating entries on a miss.
#include "world/modVisualCache.h"

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/WorldContext.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modTextureCache.h"

namespace modVisualCache {

namespace {

template <class Make>
std::shared_ptr<rm::Visual> Find(const std::shared_ptr<rm::Frame>& cache,
                                 const std::string& fileName, Make make) {
  if (!cache) platform::Raise(platform::kErrObjectNotSet);
  const std::string key = modTextureCache::AfterLastBackslash(fileName);
  for (int i = 0; i < cache->GetVisualCount(); ++i) {
    const auto& v = cache->GetVisual(i);
    if (v->GetName() == key) return v;
  }
  std::shared_ptr<rm::Visual> made = make();
  cache->AddVisual(made);
  return made;
}

}  // namespace

std::shared_ptr<rm::Visual> GetVisual(const world::WorldContext& context,
                                      world::gTexture& texture) {
  return Find(context.FR_Cache, texture.FileName(),
              [&] { return modTextureCache::CreateTextureVisual(texture); });
}

std::shared_ptr<rm::Visual> GetVisual(const world::WorldContext& context, world::gMesh& mesh) {
  return Find(context.FR_Cache, mesh.FileName,
              [&] { return modTextureCache::LoadMeshVisual(context, mesh); });
}

}  // namespace modVisualCache
