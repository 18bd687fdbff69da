// Texture names to file handles, with the default bitmap and the size warning.
#include "world/gTexture.h"

#include "world/TextureFile.h"
#include "world/WorldContext.h"

namespace world {

gTexture::LookupScope::LookupScope(const WorldContext& context) : lookups_(context.Lookups) {
  if (lookups_) ++lookups_->scopes;
}

gTexture::LookupScope::~LookupScope() {
  if (lookups_ && --lookups_->scopes == 0) lookups_->Clear();
}

bool gTexture::ValidSize(int32_t pixels) {
  for (int32_t s = 16; s <= 1024; s *= 2) {
    if (pixels == s) return true;
  }
  return false;
}

const std::string& gTexture::FileName() const {
  static const std::string none;
  return file_ ? file_->FileName : none;
}

int16_t gTexture::Width() const { return file_ ? static_cast<int16_t>(file_->Width) : 0; }

int16_t gTexture::Height() const { return file_ ? static_cast<int16_t>(file_->Height) : 0; }

bool gTexture::SizeValid() const {
  return file_ && ValidSize(file_->Width) && ValidSize(file_->Height);
}

void gTexture::SetFileNameAs(const WorldContext& context, const std::string& name,
                             const gTexture& same) {
  transparent_ = same.transparent_;
  file_ = same.file_;
  WarnIfInvalid(context, name);
}

void gTexture::WarnIfInvalid(const WorldContext& context, const std::string& name) const {
  if (!SizeValid()) context.ConsoleAddLine("Warning!! Invalid Texture Size: " + name);
}

void gTexture::SetFileName(const WorldContext& context, const std::string& name) {
  transparent_ = !name.empty() && name[0] == '{';
  if (context.Lookups) {
    file_ = context.Lookups->Find(context.DataPath, context.FR_Cache, name);
  } else {
    file_ = TextureFiles().Find(context.DataPath, context.FR_Cache, name);
  }
  WarnIfInvalid(context, name);
}

}  // namespace world
