// Bitmap headers, colour-keyed pictures, texture visuals and loaded mesh models.
#include "world/modTextureCache.h"

#include <cmath>

#include "platform/pictures/Surface.h"
#include "platform/scene/Material.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/system/DataFile.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"
#include "world/DataNames.h"
#include "world/WorldContext.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modVisualCache.h"

namespace modTextureCache {

std::string AfterLastBackslash(const std::string& path) {
  size_t p = path.rfind('\\');
  return p == std::string::npos ? path : path.substr(p + 1);
}

void ReadBitmapSize(const std::string& path, int32_t& width, int32_t& height) {
  const std::string shown = platform::ShownPath(path);
  if (!platform::PathExists(path, true))
    platform::Raise(platform::kErrFileNotFound, "File not found: " + shown);
  std::string header =
      platform::ReadRegularFile(platform::ResolvePath(path), platform::kBitmapFileLimit, shown, 26);
  header.resize(26, '\0');
  auto le = [&](int at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(header[at + i]);
    return v;
  };
  if (le(14, 4) == 12) {
    // The OS/2 core header keeps its sizes in 16 bits at 18 and 20.
    width = static_cast<int32_t>(le(18, 2));
    height = static_cast<int32_t>(le(20, 2));
  } else {
    width = static_cast<int32_t>(le(18, 4));
    height = static_cast<int32_t>(le(22, 4));
  }
}

std::shared_ptr<platform::Surface> LoadSurface(const std::string& path, float width, float height) {
  int w = std::abs(platform::CLng(width));
  int h = std::abs(platform::CLng(height));
  std::shared_ptr<platform::Surface> surface = platform::Surface::FromBitmapFile(path, w, h);
  const platform::Surface::PixelFormat format = surface->GetPixelFormat();
  surface->SetColorKey(format.RedMask + format.BlueMask);
  return surface;
}

std::shared_ptr<rm::Texture> CreateTextureVisual(world::gTexture& texture) {
  texture.Surface = LoadSurface(texture.FileName(), texture.Width(), texture.Height());
  auto tex = rm::Texture::Create(texture.Surface->ToImage());
  tex->SetName(AfterLastBackslash(texture.FileName()));
  auto material = rm::Material::Create();
  material->SetPower(0);
  texture.Direct3DMaterial = material;
  return tex;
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

std::shared_ptr<rm::MeshBuilder> LoadMeshVisual(const world::WorldContext& context,
                                                world::gMesh& mesh) {
  const std::string& file = mesh.FileName;
  if (!world::DataNames::StaysUnderData(BelowData(context.DataPath, file)))
    platform::Raise(platform::kErrFileNotFound);
  size_t cut = file.rfind('\\');
  std::string textureFolder = platform::ReplaceAll(
      cut == std::string::npos ? std::string() : file.substr(0, cut), "\\Objects", "\\Textures");
  auto builder = rm::MeshBuilder::Create();
  builder->Load(file, [&textureFolder](const std::string& name) -> std::shared_ptr<rm::Texture> {
    std::string path = textureFolder + "\\" + name;
    std::shared_ptr<rm::Texture> tex;
    if (world::DataNames::StaysUnderData(name) && platform::PathExists(path, true)) {
      // The mesh loader takes bitmaps at their own size and without a colour key.
      tex = rm::Texture::Create(platform::Surface::FromBitmapFile(path, 0, 0)->ToImage());
    } else {
      // Keep the name on a plain white stand-in so the face still says which texture it wants.
      rm::Image white;
      white.width = white.height = 1;
      white.argb = {0xFFFFFFFFu};
      tex = rm::Texture::Create(white);
    }
    tex->SetName(name);
    return tex;
  });
  builder->SetName(AfterLastBackslash(file));
  builder->Scale(mesh.ScaleX, mesh.ScaleY, mesh.ScaleZ);
  builder->Optimize();
  if (mesh.MapMesh) {
    for (const auto& face : builder->Faces()) {
      const auto& tex = face->GetTexture();
      if (!tex || tex->GetName().empty() || tex->GetName()[0] != '{') continue;
      world::gTexture keyed;
      keyed.SetFileName(context, platform::ReplaceAll(platform::Lower(tex->GetName()), ".bmp", ""));
      face->SetTexture(
          std::dynamic_pointer_cast<rm::Texture>(modVisualCache::GetVisual(context, keyed)));
    }
  }
  return builder;
}

}  // namespace modTextureCache
