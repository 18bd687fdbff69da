// Textures for tests that only need a texture to carry a name.
#pragma once
#include <memory>
#include <string>

#include "platform/scene/Texture.h"

namespace support {

// A 1 x 1 white texture named `name`, as a mesh reader's texture callback returns it.
std::shared_ptr<scene::Texture> NamedTexture(const std::string& name);

}  // namespace support
