// Part of Ring1's circle.
#pragma once
#include "world/Ring1.h"
#include "world/Reaches.h"
