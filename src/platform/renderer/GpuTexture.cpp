// Uploads pictures as GL textures.
#include "platform/renderer/GpuTexture.h"

#include <vector>

namespace gl {

GpuTexture::GpuTexture(const scene::Image& image) {
  // The picture's own alpha is not used: textures are opaque except for keyed texels,
  // which become black with alpha 0 so that filtering does not bleed the key colour.
  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0; i < image.argb.size(); ++i) {
    const uint32_t p = image.argb[i];
    uint8_t* o = &rgba[i * 4];
    if (image.IsKeyed(p)) {
      o[0] = o[1] = o[2] = o[3] = 0;
    } else {
      o[0] = (p >> 16) & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = p & 0xFF;
      o[3] = 255;
    }
  }
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  SetQuality(5);
}

GpuTexture::~GpuTexture() {
  if (id_) glDeleteTextures(1, &id_);
}

void GpuTexture::SetQuality(int quality) {
  if (quality == quality_) return;
  quality_ = quality;
  static const GLenum kMin[] = {GL_NEAREST,
                                GL_LINEAR,
                                GL_NEAREST_MIPMAP_NEAREST,
                                GL_LINEAR_MIPMAP_NEAREST,
                                GL_NEAREST_MIPMAP_LINEAR,
                                GL_LINEAR_MIPMAP_LINEAR};
  const int q = quality < 0 ? 0 : quality > 5 ? 5 : quality;
  const bool linear = q == 1 || q == 3 || q == 5;
  glBindTexture(GL_TEXTURE_2D, id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(kMin[q]));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

}  // namespace gl
