// Mesa's driver: pinned, and loaded ahead of the window.
#include "platform/renderer/DriverPin.h"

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

void LoadDriverAhead() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  int error = 0, event = 0;
  // Asking for the screen's GLX extensions makes its driver screen, which loads the driver. The
  // driver would be unloaded again with this connection's screens: it is pinned first.
  if (epoxy_has_glx(display) && glXQueryExtension(display, &error, &event)) {
    glXQueryExtensionsString(display, DefaultScreen(display));
    PinDrivers();
  }
  XCloseDisplay(display);
}

}  // namespace gl
