// Screen bitmaps through the texture cache's LoadSurface, with the file named in any failure.
#include "overlay/ScreenImage.h"

#include "platform/pictures/Surface.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/modTextureCache.h"

namespace overlay {

std::shared_ptr<platform::Surface> LoadScreenImage(const std::string& path, int width, int height,
                                                   platform::PicturesAhead* ahead) {
  try {
    return modTextureCache::LoadSurface(path, static_cast<float>(width),
                                        static_cast<float>(height), ahead);
  } catch (const platform::RuntimeError& e) {
    platform::Raise(e.number, e.source, e.description + ": " + path);
  }
}

}  // namespace overlay
