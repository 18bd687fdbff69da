// A texture uploaded to GL with its mipmaps; colour-keyed texels carry alpha 0.
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

#include "platform/scene/Image.h"

namespace gl {

class GpuTexture {
 public:
  explicit GpuTexture(const scene::Image& image);
  ~GpuTexture();
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;

  GLuint Id() const { return id_; }
  // Filtering by the device's texture quality (0 nearest ... 5 trilinear).
  void SetQuality(int quality);

 private:
  GLuint id_ = 0;
  int quality_ = -1;
};

}  // namespace gl
