// The scene graph's pictures are the platform's in-memory images.
#pragma once
#include "platform/pictures/Image.h"

namespace scene {
using Image = platform::Image;
}  // namespace scene
