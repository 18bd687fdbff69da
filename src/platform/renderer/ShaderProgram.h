// A compiled and linked GLSL program with cached uniform locations.
#pragma once
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>

namespace gl {

class ShaderProgram {
 public:
  // Raises 5 with the compiler's log when a stage does not compile or the program does not link.
  ShaderProgram(const char* vertexSource, const char* fragmentSource);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  GLuint Id() const { return id_; }
  void Use() const { glUseProgram(id_); }
  // -1 for a uniform the compiler dropped; GL ignores writes to -1.
  GLint Uniform(const std::string& name);

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace gl
