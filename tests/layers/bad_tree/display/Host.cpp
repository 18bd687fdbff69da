// Bad: the overlay. Fine: store and platform.
#include "store/Program.h"
#include "platform/Display.h"
#include "overlay/gHud.h"
