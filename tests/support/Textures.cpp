// Textures for tests.
#include "Textures.h"

namespace support {

// Puts one opaque white pixel into an image, makes a texture from it and names it.
std::shared_ptr<scene::Texture> NamedTexture(const std::string& name) {
  scene::Image img;
  img.width = img.height = 1;
  img.argb = {0xFFFFFFFFu};
  auto t = scene::Texture::Create(img);
  t->SetName(name);
  return t;
}

}  // namespace support
