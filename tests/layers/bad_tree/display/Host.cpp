// Bad: the overlay. Fine: store and platform.
#include "store/Program.h"
#include "platform/renderer/GlWindow.h"
#include "overlay/gHud.h"
