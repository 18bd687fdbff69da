// Bitmap headers, colour-keyed pictures, texture visuals and loaded mesh models.
#include "world/modTextureCache.h"

#include <cmath>
#include <fstream>

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/RuntimeError.h"
#include "platform/rm/Material.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "platform/Surface.h"
#include "world/DataNames.h"
#include "world/DisplayGlobals.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modVisualCache.h"

namespace modTextureCache {

std::string AfterLastBackslash(const std::string& path) {
  size_t p = path.rfind('\\');
  return p == std::string::npos ? path : path.substr(p + 1);
}

void ReadBitmapSize(const std::string& path, int32_t& width, int32_t& height) {
  if (!platform::PathExists(path, true)) platform::Raise(platform::kErrFileNotFound);
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  if (!in) platform::Raise(platform::kErrPathAccess);
  unsigned char header[26] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto le32 = [&](int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(header[at]) | static_cast<uint32_t>(header[at + 1]) << 8 |
                                static_cast<uint32_t>(header[at + 2]) << 16 |
                                static_cast<uint32_t>(header[at + 3]) << 24);
  };
  width = le32(18);
  height = le32(22);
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
std::string BelowData(const std::string& path) {
  const std::string& root = modWorld::DataPath;
  if (!root.empty() && path.compare(0, root.size(), root) == 0) {
    std::string rest = path.substr(root.size());
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    return rest;
  }
  return path;
}

}  // namespace

std::shared_ptr<rm::MeshBuilder> LoadMeshVisual(world::gMesh& mesh) {
  const std::string& file = mesh.FileName;
  if (!world::DataNames::StaysUnderData(BelowData(file))) platform::Raise(platform::kErrFileNotFound);
  size_t cut = file.rfind('\\');
  std::string textureFolder = platform::ReplaceAll(cut == std::string::npos ? std::string() : file.substr(0, cut), "\\Objects",
                                      "\\Textures");
  auto builder = rm::MeshBuilder::Create();
  builder->Load(file, [&textureFolder](const std::string& name) -> std::shared_ptr<rm::Texture> {
    std::string path = textureFolder + "\\" + name;
    std::shared_ptr<rm::Texture> tex;
    if (world::DataNames::StaysUnderData(name) && platform::PathExists(path, true)) {
      // The mesh loader takes bitmaps at their own size and without a colour key.
      int32_t w = 0, h = 0;
      ReadBitmapSize(path, w, h);
      tex = rm::Texture::Create(platform::Surface::FromBitmapFile(path, std::abs(w), std::abs(h))->ToImage());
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
      keyed.SetFileName(platform::ReplaceAll(platform::Lower(tex->GetName()), ".bmp", ""));
      face->SetTexture(std::dynamic_pointer_cast<rm::Texture>(modVisualCache::GetVisual(keyed)));
    }
  }
  return builder;
}

}  // namespace modTextureCache
