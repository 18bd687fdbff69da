// Texture names to bitmap paths, with the default bitmap and the size warning.
#include "world/gTexture.h"

#include "app/modCommon.h"
#include "world/DataNames.h"
#include "world/DisplayGlobals.h"
#include "world/modTextureCache.h"

namespace world {

bool gTexture::ValidSize(int32_t pixels) {
  for (int32_t s = 16; s <= 1024; s *= 2) {
    if (pixels == s) return true;
  }
  return false;
}

void gTexture::SetFileName(const std::string& name) {
  transparent_ = !name.empty() && name[0] == '{';
  fileName_ = modWorld::DataPath + "\\Textures\\Worlds\\" + name + ".bmp";
  if (!DataNames::StaysUnderData(name) || !modCommon::PathExists(fileName_)) {
    fileName_ = modWorld::DataPath + "\\textures\\Worlds\\basic2.bmp";
  }
  int32_t w = 0, h = 0;
  modTextureCache::ReadBitmapSize(fileName_, w, h);
  // Sizes beyond 16 bits are kept truncated; they are invalid either way and warned about.
  width_ = static_cast<int16_t>(w);
  height_ = static_cast<int16_t>(h);
  if (!(ValidSize(w) && ValidSize(h))) {
    modWorld::ConsoleAddLine("Warning!! Invalid Texture Size: " + name);
  }
}

}  // namespace world
