// The window manager check, on X through the window's own connection.
#include "platform/system/WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window a property names, or 0 when it names none (or no longer exists).
::Window NamedWindow(Display* display, ::Window on, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(display, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &left, &data) == Success) {
    if (data && count == 1 && format == 32) named = *reinterpret_cast<::Window*>(data);
  }
  if (data) XFree(data);
  return named;
}

}  // namespace

bool WindowManaged(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;
  return DisplayManaged(info.info.x11.display);
}

bool DisplayManaged(Display* display) {
  // A manager that died leaves a stale name; asking about a window that is gone is an X error,
  // kept from the default handler (which ends the program).
  XSync(display, False);
  auto previous = XSetErrorHandler(IgnoreXError);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window named = NamedWindow(display, DefaultRootWindow(display), check);
  const bool managed = named != 0 && NamedWindow(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  return managed;
}

}  // namespace platform
