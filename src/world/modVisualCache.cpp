// Cache lookups by name on FR_Cache, creating entries on a miss; mesh models and their textures.
#include "world/modVisualCache.h"

#include <string>
#include <unordered_map>

#include "platform/pictures/Surface.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/system/DataFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"
#include "world/DataNames.h"
#include "world/TextureFile.h"
#include "world/WorldContext.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modTextureCache.h"

namespace modVisualCache {

namespace {

template <class Make>
std::shared_ptr<scene::Visual> Find(const std::shared_ptr<scene::Frame>& cache,
                                    const std::string& fileName, Make make) {
  if (!cache) platform::Raise(platform::kErrObjectNotSet);
  const std::string key = modTextureCache::AfterLastBackslash(fileName);
  for (int i = 0; i < cache->GetVisualCount(); ++i) {
    const auto& v = cache->GetVisual(i);
    if (v->GetName() == key) return v;
  }
  std::shared_ptr<scene::Visual> made = make();
  cache->AddVisual(made);
  return made;
}

std::shared_ptr<scene::Visual> FindTexture(const std::shared_ptr<scene::Frame>& cache,
                                           world::gTexture& texture) {
  const auto& file = texture.File();
  // Entries are only ever added, so the one a handle found in this cache stays the answer.
  const bool handleOfCache = file && cache && file->Cache.lock() == cache;
  if (handleOfCache && file->Entry) return file->Entry;
  auto visual = Find(cache, texture.FileName(),
                     [&] { return modTextureCache::CreateTextureVisual(texture); });
  if (handleOfCache) file->Entry = std::dynamic_pointer_cast<scene::Texture>(visual);
  return visual;
}

}  // namespace

std::shared_ptr<scene::Visual> GetVisual(const world::WorldContext& context,
                                         world::gTexture& texture) {
  return FindTexture(context.FR_Cache, texture);
}

std::shared_ptr<scene::Visual> GetVisual(world::gTexture& texture) {
  if (!texture.File()) platform::Raise(platform::kErrObjectNotSet);
  return FindTexture(texture.File()->Cache.lock(), texture);
}

std::shared_ptr<scene::Visual> GetVisual(const world::WorldContext& context, world::gMesh& mesh) {
  return Find(context.FR_Cache, mesh.FileName, [&] { return LoadMeshVisual(context, mesh); });
}

namespace {

// The part of a path below Data, for the guard against names that climb out of it.
std::string BelowData(const std::string& root, const std::string& path) {
  if (!root.empty() && path.compare(0, root.size(), root) == 0) {
    std::string rest = path.substr(root.size());
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    return rest;
  }
  return path;
}

}  // namespace

std::shared_ptr<scene::MeshBuilder> LoadMeshVisual(const world::WorldContext& context,
                                                   world::gMesh& mesh) {
  const std::string& file = mesh.FileName;
  if (!world::DataNames::StaysUnderData(BelowData(context.DataPath, file)))
    platform::Raise(platform::kErrFileNotFound);
  size_t cut = file.rfind('\\');
  std::string textureFolder = platform::ReplaceAll(
      cut == std::string::npos ? std::string() : file.substr(0, cut), "\\Objects", "\\Textures");
  auto builder = scene::MeshBuilder::Create();
  // Materials that name one bitmap share the texture made from it: each file is read once.
  std::unordered_map<std::string, std::shared_ptr<scene::Texture>> named;
  builder->Load(file, [&](const std::string& name) -> std::shared_ptr<scene::Texture> {
    auto& tex = named[name];
    if (tex) return tex;
    // Resolved once: the existence check and the read use the same real path.
    const std::string real = world::DataNames::StaysUnderData(name)
                                 ? platform::ResolvePath(textureFolder + "\\" + name)
                                 : std::string();
    if (platform::KindOf(real) == platform::PathKind::Other) {
      // The mesh loader takes bitmaps at their own size and without a colour key.
      tex = scene::Texture::Create(platform::Surface::FromRealBitmapFile(real, 0, 0)->ToImage());
    } else {
      // Keep the name on a plain white stand-in so the face still says which texture it wants.
      scene::Image white;
      white.width = white.height = 1;
      white.argb = {0xFFFFFFFFu};
      tex = scene::Texture::Create(white);
    }
    tex->SetName(name);
    return tex;
  });
  builder->SetName(modTextureCache::AfterLastBackslash(file));
  builder->Scale(mesh.ScaleX, mesh.ScaleY, mesh.ScaleZ);
  builder->Optimize();
  if (mesh.MapMesh) {
    // Each "{" name of the model becomes one handle, and its cache entry is searched for once.
    world::gTexture::LookupScope names(context);
    for (const auto& face : builder->Faces()) {
      const auto& tex = face->GetTexture();
      if (!tex || tex->GetName().empty() || tex->GetName()[0] != '{') continue;
      world::gTexture keyed;
      keyed.SetFileName(context, platform::ReplaceAll(platform::Lower(tex->GetName()), ".bmp", ""));
      face->SetTexture(std::dynamic_pointer_cast<scene::Texture>(GetVisual(context, keyed)));
    }
  }
  return builder;
}

}  // namespace modVisualCache
