// A hidden window with an OpenGL 3.3 core context, for drawing offscreen in tests and benchmarks.
#pragma once
#include <string>

struct SDL_Window;

namespace support {

class GlContext {
 public:
  GlContext();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  // Empty when the context is up; otherwise why not.
  const std::string& Error() const { return error_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};

// A fixture base that makes one context for all the tests of a suite (making one costs more than
// most of the tests); each test checks `context_->Error()` before drawing.
template <class Base>
class WithGlContext : public Base {
 protected:
  static void SetUpTestSuite() { context_ = new GlContext(); }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  static inline GlContext* context_ = nullptr;
};

}  // namespace support
