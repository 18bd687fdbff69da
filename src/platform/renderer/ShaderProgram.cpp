// Compiles and links GLSL programs.
#include "platform/renderer/ShaderProgram.h"

#include "platform/toolkit/RuntimeError.h"

namespace gl {
namespace {

// Turns two GLSL sources into one linked program and frees the GL objects already made when a step
// fails. The constructor compiles the vertex stage, then the fragment stage, and links them; the
// stage objects are deleted whether or not the link works. Uniform looks locations up on first use
// and remembers them.
GLuint Compile(GLenum stage, const char* source) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    // The log has to be read before the shader is deleted, as it goes with it.
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    platform::Raise(platform::kErrInvalidCall, "Renderer",
                    std::string("Shader does not compile: ") + log);
  }
  return s;
}

}  // namespace

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the vertex shader must be freed
    // here.
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // GL only flags an attached shader for deletion; it is freed once the program goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    glDeleteProgram(id_);
    id_ = 0;
    platform::Raise(platform::kErrInvalidCall, "Renderer",
                    std::string("Shader does not link: ") + log);
  }
}

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

GLint ShaderProgram::Uniform(const std::string& name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_, name.c_str());
  // A -1 is stored too, so a missing name is queried once.
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace gl
