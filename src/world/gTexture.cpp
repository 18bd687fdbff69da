// Texture names to bitmap paths, with the default bitmap and the size warning.
#include "world/gTexture.h"

#include "platform/Files.h"
#include "world/DataNames.h"
#include "world/WorldContext.h"
#include "world/modTextureCache.h"

namespace world {

namespace {
struct Found {
  std::string fileName;
  int32_t width = 0, height = 0;
};
int scopes = 0;
std::unordered_map<std::string, Found>& Memo() {
  static std::unordered_map<std::string, Found> memo;
  return memo;
}
}  // namespace

gTexture::LookupScope::LookupScope() { ++scopes; }

gTexture::LookupScope::~LookupScope() {
  if (--scopes == 0) Memo().clear();
}

bool gTexture::ValidSize(int32_t pixels) {
  for (int32_t s = 16; s <= 1024; s *= 2) {
    if (pixels == s) return true;
  }
  return false;
}

void gTexture::SetFileName(const WorldContext& context, const std::string& name) {
  transparent_ = !name.empty() && name[0] == '{';
  const std::string wanted = context.DataPath + "\\Textures\\Worlds\\" + name + ".bmp";
  auto known = scopes > 0 ? Memo().find(wanted) : Memo().end();
  int32_t w = 0, h = 0;
  if (known != Memo().end()) {
    fileName_ = known->second.fileName;
    w = known->second.width;
    h = known->second.height;
  } else {
    fileName_ = wanted;
    if (!DataNames::StaysUnderData(name) || !platform::PathExists(fileName_)) {
      fileName_ = context.DataPath + "\\textures\\Worlds\\basic2.bmp";
    }
    modTextureCache::ReadBitmapSize(fileName_, w, h);
    if (scopes > 0) Memo().emplace(wanted, Found{fileName_, w, h});
  }
  // Sizes beyond 16 bits are kept truncated; they are invalid either way and warned about.
  width_ = static_cast<int16_t>(w);
  height_ = static_cast<int16_t>(h);
  if (!(ValidSize(w) && ValidSize(h))) {
    context.ConsoleAddLine("Warning!! Invalid Texture Size: " + name);
  }
}

}  // namespace world
