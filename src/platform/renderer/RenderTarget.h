// An offscreen framebuffer with a colour texture and a depth buffer, readable as pixels.
#pragma once
#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

namespace gl {

class RenderTarget {
 public:
  // Raises 5 when the framebuffer is incomplete.
  RenderTarget(int width, int height);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  void Bind() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  GLuint ColorTexture() const { return color_; }
  // Pixels as 0xAARRGGBB, rows top to bottom.
  std::vector<uint32_t> ReadPixels() const;
  // One pixel, x from the left and y from the top.
  uint32_t Pixel(int x, int y) const;

 private:
  int width_, height_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace gl
