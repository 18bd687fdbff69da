// Fine: nothing above the world.
#pragma once
#include "platform/scene/Frame.h"
