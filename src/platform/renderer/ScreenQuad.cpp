// The full-viewport quad's vertex array.
#include "platform/renderer/ScreenQuad.h"

namespace gl {

// Uploads the four corners once and records their layout in a vertex array, so binding that array
// is all Draw needs. Buffer and array live until the destructor deletes them.
ScreenQuad::ScreenQuad() {
  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
}

ScreenQuad::~ScreenQuad() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

}  // namespace gl
