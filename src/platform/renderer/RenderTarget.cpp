// Offscreen framebuffers for rendering into a texture and reading pixels back.
#include "platform/renderer/RenderTarget.h"

#include "platform/toolkit/RuntimeError.h"

namespace gl {

RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  // Unsized RGBA given as BGRA words: the driver keeps it in the window's channel order, so that
  // showing the frame is a plain copy or scale (the values are the same 8 bits a channel).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Scaled into a window, the edge pixels must not take colour from the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // Depth alone, no stencil: nothing draws with one, and a software rasteriser writes bare depth
  // faster than depth whose stencil bits it must keep. The 24 bits are the same either way.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &color_);
    platform::Raise(platform::kErrInvalidCall, "Renderer", "Offscreen framebuffer is incomplete");
  }
}

RenderTarget::~RenderTarget() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteTextures(1, &color_);
}

void RenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

std::vector<uint32_t> RenderTarget::ReadPixels() const {
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
  // Everything drawn so far must be in the pixels read: under load llvmpipe handed back the
  // previous frame now and then without this.
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> out(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    // GL rows run bottom to top.
    const uint8_t* row = &rgba[static_cast<size_t>(height_ - 1 - y) * width_ * 4];
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = row + x * 4;
      out[static_cast<size_t>(y) * width_ + x] =
          (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
  return out;
}

uint32_t RenderTarget::Pixel(int x, int y) const {
  uint8_t p[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

}  // namespace gl
