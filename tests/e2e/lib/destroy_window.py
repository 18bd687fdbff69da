"""Another client takes a window away: XDestroyWindow on its id, from a connection of its own.

    python3 destroy_window.py WINDOW_ID

The program that owns the window keeps its connection, and meets the window's absence as X
protocol errors (BadWindow, BadDrawable) on its next requests about it. Exit 1 when there is no
display or the window is not there.
"""
import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler.restype = ctypes.c_void_p

failed = []


@ERROR_HANDLER
def on_error(_display, _event):
    failed.append(True)
    return 0


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
x11.XSetErrorHandler(on_error)
x11.XDestroyWindow(display, int(sys.argv[1], 0))
x11.XSync(display, 0)
x11.XCloseDisplay(display)
sys.exit("no such window" if failed else 0)
