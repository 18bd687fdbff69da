// The whole viewport as one quad: its corners (-1..1) at attribute 0, drawn as a triangle strip.
#pragma once
#include <epoxy/gl.h>

namespace gl {

class ScreenQuad {
 public:
  ScreenQuad();
  ~ScreenQuad();
  ScreenQuad(const ScreenQuad&) = delete;
  ScreenQuad& operator=(const ScreenQuad&) = delete;

  void Bind() const { glBindVertexArray(vao_); }
  // Draws it with the bound program; Bind first.
  static void Draw() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

 private:
  GLuint vao_ = 0, vbo_ = 0;
};

}  // namespace gl
