// Bad: the runtime and SDL. Fine: platform and its own folder.
#include "world/Reaches.h"
#include "platform/system/Files.h"
#include "runtime/Session.h"
#include <SDL.h>
#include <string>
