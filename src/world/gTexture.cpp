// Texture names to bitmap paths, with the default bitmap and the size warning.
#include "world/gTexture.h"

#include "platform/system/Files.h"
#include "world/DataNames.h"
#include "world/WorldContext.h"
#include "world/modTextureCache.h"

namespace world {

// Holds its own handle to the lookups, so they outlive the context if need be. A context without
// lookups makes the scope do nothing.
gTexture::LookupScope::LookupScope(const WorldContext& context) : lookups_(context.Lookups) {
  if (lookups_) ++lookups_->scopes;
}

gTexture::LookupScope::~LookupScope() {
  // Scopes may nest: with two open, the first to end brings the count from 2 to 1 and keeps the
  // results, and the last one clears them.
  if (lookups_ && --lookups_->scopes == 0) lookups_->found.clear();
}

bool gTexture::ValidSize(int32_t pixels) {
  // Doubling from 16 reaches 32, 64 and so on up to 1024, so 48, 8 and 2048 fail.
  for (int32_t s = 16; s <= 1024; s *= 2) {
    if (pixels == s) return true;
  }
  return false;
}

const std::string& gTexture::FileName() const {
  // Gives the returned reference something lasting to point to before a name is set.
  static const std::string none;
  return fileName_ ? *fileName_ : none;
}

void gTexture::SetFileNameAs(const WorldContext& context, const std::string& name,
                             const gTexture& same) {
  transparent_ = same.transparent_;
  fileName_ = same.fileName_;
  width_ = same.width_;
  height_ = same.height_;
  sizeValid_ = same.sizeValid_;
  WarnIfInvalid(context, name);
}

void gTexture::WarnIfInvalid(const WorldContext& context, const std::string& name) const {
  if (!sizeValid_) context.ConsoleAddLine("Warning!! Invalid Texture Size: " + name);
}

void gTexture::SetFileName(const WorldContext& context, const std::string& name) {
  // The brace stays in the name, so "{fence" looks for "{fence.bmp".
  transparent_ = !name.empty() && name[0] == '{';
  const std::string wanted = context.DataPath + "\\Textures\\Worlds\\" + name + ".bmp";
  TextureLookups* lookups =
      context.Lookups && context.Lookups->scopes > 0 ? context.Lookups.get() : nullptr;
  const TextureLookups::Found* known = nullptr;
  if (lookups) {
    // The key is the path asked for, not the one settled on, so a name that fell back to
    // basic2.bmp is also found here next time.
    auto it = lookups->found.find(wanted);
    if (it != lookups->found.end()) known = &it->second;
  }
  int32_t w = 0, h = 0;
  if (known) {
    fileName_ = known->fileName;
    w = known->width;
    h = known->height;
  } else {
    std::string path = wanted;
    // The name is tested first, so a path that would leave the data folder is never looked up on
    // disk.
    if (!DataNames::StaysUnderData(name) || !platform::PathExists(path)) {
      path = context.DataPath + "\\textures\\Worlds\\basic2.bmp";
    }
    modTextureCache::ReadBitmapSize(path, w, h);
    fileName_ = std::make_shared<const std::string>(std::move(path));
    if (lookups) lookups->found.emplace(wanted, TextureLookups::Found{fileName_, w, h});
  }
  // Sizes beyond 16 bits are kept truncated; they are invalid either way and warned about.
  width_ = static_cast<int16_t>(w);
  height_ = static_cast<int16_t>(h);
  // Tests the full values: a width of 65600 is stored as 64, which would wrongly pass.
  sizeValid_ = ValidSize(w) && ValidSize(h);
  WarnIfInvalid(context, name);
}

}  // namespace world
