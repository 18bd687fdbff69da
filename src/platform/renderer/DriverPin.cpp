// Mesa's driver: pinned, and loaded ahead of the window.
#include "platform/renderer/DriverPin.h"

#include "platform/renderer/ShaderProgram.h"
#include "platform/toolkit/RuntimeError.h"

// After our headers: Xlib's macros (None, Bool) stay out of them.
#include <epoxy/glx.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

namespace gl {

namespace {
// Mesa's drivers are the loaded objects named *_dri.so; RTLD_NOLOAD only marks them.
void PinDrivers() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        const size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0)
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace

void KeepDriverLoaded() {
#ifdef QM_ADDRESS_SANITIZER
  PinDrivers();
#endif
}

struct DriverAhead::Held {
  Display* display = nullptr;
  GLXContext context = nullptr;
  GLXPbuffer pbuffer = 0;
};

DriverAhead::DriverAhead() = default;

DriverAhead::~DriverAhead() { Release(); }

void DriverAhead::Load() {
  if (held_) return;
  held_ = std::make_unique<Held>();
  Display* display = held_->display = XOpenDisplay(nullptr);
  if (!display) return;
  const int screen = DefaultScreen(display);
  int error = 0, event = 0;
  if (!epoxy_has_glx(display) || !glXQueryExtension(display, &error, &event)) return;
  // Asking for the screen's GLX extensions makes its driver screen, which loads the driver. It
  // would be unloaded again with this connection's screens: it is pinned first.
  glXQueryExtensionsString(display, screen);
  PinDrivers();
  if (epoxy_glx_version(display, screen) < 13 ||
      !epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context_profile"))
    return;
  const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, configAttributes, &count);
  if (!configs) return;
  if (count > 0) {
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
                                     GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                     GLX_CONTEXT_PROFILE_MASK_ARB,
                                     GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    held_->context =
        glXCreateContextAttribsARB(display, configs[0], nullptr, True, contextAttributes);
    if (held_->context) held_->pbuffer = glXCreatePbuffer(display, configs[0], pbufferAttributes);
  }
  XFree(configs);
  if (!held_->pbuffer ||
      !glXMakeContextCurrent(display, held_->pbuffer, held_->pbuffer, held_->context))
    return;
  // One textured program: the compiler's first start (its built-in functions) happens here.
  try {
    ShaderProgram warm(
        "#version 330 core\nlayout(location = 0) in vec2 corner;\nout vec2 uv;\n"
        "void main() { uv = corner; gl_Position = vec4(corner, 0.0, 1.0); }",
        "#version 330 core\nin vec2 uv;\nout vec4 colour;\nuniform sampler2D picture;\n"
        "void main() { colour = texture(picture, uv); }");
  } catch (const platform::RuntimeError&) {
    // Only a head start: the window compiles its own programs and reports what fails there.
  }
  glXMakeContextCurrent(display, None, None, nullptr);
}

void DriverAhead::Release() {
  if (!held_) return;
  if (held_->display) {
    if (held_->pbuffer) glXDestroyPbuffer(held_->display, held_->pbuffer);
    if (held_->context) glXDestroyContext(held_->display, held_->context);
    XCloseDisplay(held_->display);
  }
  held_.reset();
}

}  // namespace gl
