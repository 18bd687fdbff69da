// Bad: round three files, Ring1 -> Ring2 -> Ring3 -> Ring1 (one of them by a name beside it).
#pragma once
#include "world/Ring2.h"
