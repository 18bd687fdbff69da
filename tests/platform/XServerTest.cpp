// With an X server of the program's own (no window manager on it): the window manager check, the
// 3D window's full screen with and without one, its windowed place, the window taken away by
// another client, and the GL driver loaded ahead of any window.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/renderer/DriverPin.h"
#include "platform/renderer/GlWindow.h"
#include "platform/system/DisplayError.h"
#include "platform/system/Signals.h"
#include "platform/system/WindowManager.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Whether a Mesa driver (an object named *_dri.so) is loaded in this process.
bool DriverLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const char* name = info->dlpi_name;
        const size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) *static_cast<bool*>(out) = true;
        return 0;
      },
      &found);
  return found;
}

// First, in a process that has loaded no driver yet (the windows below load one of their own).
TEST(XServer, TheDriverLoadsAheadOfAnyWindowAndStaysAfterItsConnectionCloses) {
  const char* named = std::getenv("DISPLAY");
  ASSERT_NE(named, nullptr);
  const std::string display = named;
  ASSERT_FALSE(DriverLoaded()) << "the test program loaded a driver before";
  unsetenv("DISPLAY");
  {
    gl::DriverAhead ahead;
    ahead.Load();  // no display: nothing to load, nothing raised
  }
  EXPECT_FALSE(DriverLoaded());
  setenv("DISPLAY", display.c_str(), 1);
  gl::DriverAhead ahead;
  ahead.Load();
  EXPECT_TRUE(DriverLoaded());
  ahead.Release();
  EXPECT_TRUE(DriverLoaded());
}

// A connection that can announce a (pretend) window manager on the root window.
class XScreen {
 public:
  XScreen() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    check_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  }
  ~XScreen() {
    if (!display_) return;
    XDeleteProperty(display_, root_, check_);
    XCloseDisplay(display_);
  }
  Display* Connection() const { return display_; }
  ::Window NewWindow() { return XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0); }
  ::Window Root() const { return root_; }
  // `on` names `named` as the window manager's check window.
  void Name(::Window on, ::Window named) {
    XChangeProperty(display_, on, check_, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&named), 1);
    XSync(display_, False);
  }

 private:
  Display* display_;
  ::Window root_ = 0;
  Atom check_ = 0;
};

TEST(XServer, OnlyAWindowTheRootNamesAndThatNamesItselfIsAWindowManager) {
  XScreen screen;
  ASSERT_NE(screen.Connection(), nullptr) << "no X server";
  Display* d = screen.Connection();
  EXPECT_FALSE(platform::DisplayManaged(d)) << "nothing announced";
  const ::Window manager = screen.NewWindow(), other = screen.NewWindow();
  screen.Name(screen.Root(), manager);
  EXPECT_FALSE(platform::DisplayManaged(d)) << "the named window names nothing";
  screen.Name(manager, other);
  EXPECT_FALSE(platform::DisplayManaged(d)) << "the named window names another";
  screen.Name(manager, manager);
  EXPECT_TRUE(platform::DisplayManaged(d));
  // A manager that died leaves the root naming a window that is gone: an X error, survived.
  XDestroyWindow(d, manager);
  XSync(d, False);
  EXPECT_FALSE(platform::DisplayManaged(d)) << "a stale name";
}

// The 3D window's full screen: asked of SDL (which waits for a manager to act) only where a
// manager runs; covering the desktop either way.
TEST(XServer, FullScreenCoversTheDesktopAndAsksSdlOnlyWhereAManagerRuns) {
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "a window manager announced" : "no window manager");
    XScreen screen;
    ASSERT_NE(screen.Connection(), nullptr) << "no X server";
    if (managed) {
      const ::Window manager = screen.NewWindow();
      screen.Name(screen.Root(), manager);
      screen.Name(manager, manager);
    }
    platform::GlWindow window("full screen", 200, 100);
    window.SetDisplayMode(320, 240, true);
    SDL_Window* sdl = SDL_GetWindowFromID(window.WindowId());
    ASSERT_NE(sdl, nullptr);
    SDL_Rect desk{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desk), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, desk.w);
    EXPECT_EQ(h, desk.h);
    EXPECT_EQ(
        (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
        managed);
    // Leaving full screen gives the window its mode's size again either way.
    window.RestoreDisplayMode();
    window.SetDisplayMode(320, 240, false);
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
  }
}

// The X window of a GlWindow and the connection SDL made it on.
struct XWindowOf {
  explicit XWindowOf(const platform::GlWindow& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdl = SDL_GetWindowFromID(window.WindowId());
    if (sdl && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
      display = info.info.x11.display;
      id = info.info.x11.window;
    }
  }
  Display* display = nullptr;
  ::Window id = 0;
};

// Windowed, the window gets the mode's size where the screen (1024x768, no window manager) has
// room, else the largest of the same shape that fits; either way it stands in the middle.
TEST(XServer, AWindowedModeIsCentredOnItsScreenAndNeverLargerThanIt) {
  platform::GlWindow window("windowed", 377, 273);
  XWindowOf x(window);
  ASSERT_NE(x.display, nullptr);
  struct Case {
    int w, h, expectW, expectH;
  } cases[] = {{640, 480, 640, 480},
               {1600, 1200, 1024, 768},
               {2048, 768, 1024, 384},
               {1024, 768, 1024, 768},
               {320, 1536, 160, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    window.SetDisplayMode(c.w, c.h, false);
    EXPECT_EQ(window.Width(), c.w) << "the game's frame keeps its size";
    // What the X server did with it, once it has done all it was asked.
    XSync(x.display, False);
    XWindowAttributes a{};
    ASSERT_NE(XGetWindowAttributes(x.display, x.id, &a), 0);
    ::Window child = 0;
    int ax = 0, ay = 0;
    XTranslateCoordinates(x.display, x.id, DefaultRootWindow(x.display), 0, 0, &ax, &ay, &child);
    EXPECT_EQ(a.width, c.expectW);
    EXPECT_EQ(a.height, c.expectH);
    EXPECT_EQ(ax, (1024 - c.expectW) / 2);
    EXPECT_EQ(ay, (768 - c.expectH) / 2);
  }
}

// Another client destroys the game's window: the X errors that follow are kept for the game's
// loop to end in order, where Xlib's default would have ended the process. An error the program
// expects (the window manager check's stale name) stays its own.
TEST(XServer, AWindowTakenAwayIsKeptForTheLoopNotTheEndOfTheProcess) {
  platform::InstallQuitSignals();
  platform::ClearDisplayError();
  {
    XScreen screen;
    ASSERT_NE(screen.Connection(), nullptr) << "no X server";
    const ::Window gone = screen.NewWindow();
    screen.Name(screen.Root(), gone);
    XDestroyWindow(screen.Connection(), gone);
    XSync(screen.Connection(), False);
    EXPECT_FALSE(platform::DisplayManaged(screen.Connection()));
    EXPECT_FALSE(platform::DisplayErrorSeen()) << "an error the check expects";
  }
  {
    platform::GlWindow window("taken away", 200, 100);
    window.SetDisplayMode(64, 48, false);
    window.Flip();
    SDL_PumpEvents();
    XSync(XWindowOf(window).display, False);
    ASSERT_FALSE(platform::DisplayErrorSeen());
    XScreen other;
    ASSERT_NE(other.Connection(), nullptr);
    XDestroyWindow(other.Connection(), XWindowOf(window).id);
    XSync(other.Connection(), False);
    // The game's next requests about its window fail; the errors come in as it reads replies.
    for (int frame = 0; frame < 100 && !platform::DisplayErrorSeen(); ++frame) {
      window.Flip();
      SDL_PumpEvents();
      XSync(XWindowOf(window).display, False);
    }
    ASSERT_TRUE(platform::DisplayErrorSeen());
    const std::string text = platform::DisplayErrorText();
    EXPECT_TRUE(text.rfind("BadWindow (", 0) == 0 || text.rfind("BadDrawable (", 0) == 0) << text;
  }
  platform::ClearDisplayError();
}

// A covered frame (the back buffer over every pixel) that is drawn again the same is not shown
// again: no composite, no swap. A changed pixel, or the window needing to be drawn, shows it.
TEST(XServer, ACoveredFrameDrawnTheSameIsNotShownAgain) {
  platform::GlWindow window("kept", 200, 100);
  window.SetDisplayMode(64, 48, false);
  platform::Surface& back = window.Back();
  auto draw = [&back](uint32_t colour) { back.Fill(colour); };
  SDL_PumpEvents();
  draw(0xFF203040);
  EXPECT_FALSE(window.Unchanged()) << "nothing shown yet";
  window.Flip(true);
  const uint64_t shown = window.Swaps();
  SDL_PumpEvents();
  draw(0xFF203040);
  EXPECT_TRUE(window.Unchanged());
  window.KeepFrame();
  EXPECT_EQ(window.Swaps(), shown);
  draw(0xFF203040);
  back.SetPixel(63, 47, 0xFF203041);
  EXPECT_FALSE(window.Unchanged()) << "one pixel differs";
  window.Flip(true);
  // Not covered: the 3D picture shows through, and no frame is ever taken as the same.
  draw(0xFF203040);
  window.Flip(false);
  draw(0xFF203040);
  EXPECT_FALSE(window.Unchanged());
  window.Flip(true);
  // Hidden and shown again, the window must be drawn again.
  window.Hide();
  window.Show();
  SDL_PumpEvents();
  draw(0xFF203040);
  EXPECT_FALSE(window.Unchanged()) << "shown again";
  window.Flip(true);
  EXPECT_EQ(window.Swaps(), shown + 4);
}

}  // namespace
