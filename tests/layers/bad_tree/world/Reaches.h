// Fine: nothing above the world.
#pragma once
#include "platform/rm/Frame.h"
