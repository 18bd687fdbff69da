// Bad: Pump.h includes this file's header, so the two include each other. Fine: the toolkit.
#include "platform/system/Box.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/system/Pump.h"
