// Part of Ring1's circle.
#pragma once
#include "Ring3.h"
