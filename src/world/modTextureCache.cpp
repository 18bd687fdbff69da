// Bitmap headers, colour-keyed pictures and texture visuals.
#include "world/modTextureCache.h"

#include <cmath>

#include "platform/pictures/Surface.h"
#include "platform/scene/Material.h"
#include "platform/scene/Texture.h"
#include "platform/system/Files.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/TextureFile.h"
#include "world/gTexture.h"

namespace modTextureCache {

namespace {
// The surface keyed on magenta, at any pixel depth.
std::shared_ptr<platform::Surface> Keyed(std::shared_ptr<platform::Surface> surface) {
  const platform::Surface::PixelFormat format = surface->GetPixelFormat();
  // The red and blue masks share no bits, so the sum is full red plus full blue with no green:
  // 0xFF0000 and 0x0000FF give 0xFF00FF, while 16-bit masks 0xF800 and 0x001F give 0xF81F.
  surface->SetColorKey(format.RedMask + format.BlueMask);
  return surface;
}

// The sign goes after the conversion to a whole number, so -64 and 64 ask for the same side; 0
// stays 0.
int Side(float size) { return std::abs(platform::CLng(size)); }
}  // namespace

std::string AfterLastBackslash(const std::string& path) {
  size_t p = path.rfind('\\');
  // Only a backslash separates folders here: "a\b.bmp" gives "b.bmp", "a/b.bmp" comes back whole,
  // and a path that ends in a backslash gives an empty text.
  return p == std::string::npos ? path : path.substr(p + 1);
}

void ReadBitmapSize(const std::string& path, int32_t& width, int32_t& height) {
  const std::string real = platform::ResolvePath(path);
  // A path without a folder part is no file of the game's.
  if (!platform::PathExists(path, true))
    platform::Raise(platform::kErrFileNotFound, "File not found: " + real);
  world::TextureFile::ReadSize(real, real, width, height);
}

std::shared_ptr<platform::Surface> LoadSurface(const std::string& path, float width, float height,
                                               platform::PicturesAhead* ahead) {
  return Keyed(platform::Surface::FromBitmapFile(path, Side(width), Side(height), ahead));
}

std::shared_ptr<scene::Texture> CreateTextureVisual(world::gTexture& texture) {
  const auto& file = texture.File();
  // This must come before file->RealPath is read, as a texture whose name was never set has no
  // handle.
  if (!file) platform::Raise(platform::kErrObjectNotSet);
  texture.Surface = Keyed(platform::Surface::FromRealBitmapFile(
      file->RealPath, Side(texture.Width()), Side(texture.Height())));
  auto tex = scene::Texture::Create(texture.Surface->ToImage());
  // The cache search in modVisualCache compares this same shortened name; with another name here,
  // a later search would miss the entry and add a second one.
  tex->SetName(AfterLastBackslash(texture.FileName()));
  auto material = scene::Material::Create();
  material->SetPower(0);
  texture.Direct3DMaterial = material;
  return tex;
}

}  // namespace modTextureCache
