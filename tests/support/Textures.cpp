// Textures for tests.
#include "Textures.h"

namespace support {

std::shared_ptr<rm::Texture> NamedTexture(const std::string& name) {
  rm::Image img;
  img.width = img.height = 1;
  img.argb = {0xFFFFFFFFu};
  auto t = rm::Texture::Create(img);
  t->SetName(name);
  return t;
}

}  // namespace support
