// Fine by the rows, but Box includes it back: a circle of two.
#pragma once
#include "platform/system/Box.h"
