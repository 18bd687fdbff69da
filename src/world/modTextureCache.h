// Bitmaps to colour-keyed pictures and platform textures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class PicturesAhead;
class Surface;
}  // namespace platform
namespace scene {
class Texture;
}  // namespace scene

namespace world {
class gTexture;
}  // namespace world

namespace modTextureCache {

// Width and height from the bitmap header (little-endian at offsets 18 and 22; 16-bit at 18 and
// 20 for the small OS/2 header). A missing file raises 53, a FIFO or device 75; bytes past the
// end of a short file read as 0.
void ReadBitmapSize(const std::string& path, int32_t& width, int32_t& height);

// The bitmap scaled to width x height with its source colour key set to magenta (the red and
// blue channel masks added), the same key for textures, the console and the menu. Missing
// file 53, not a bitmap 5; negative sizes count by their magnitude, 0 raises 5. A picture
// `ahead` has read of the file is used instead of reading it again.
std::shared_ptr<platform::Surface> LoadSurface(const std::string& path, float width, float height,
                                               platform::PicturesAhead* ahead = nullptr);

// Surface, texture (named after the part of FileName after its last backslash) and a material
// with specular power 0, the latter two stored on `texture`. The bitmap is read where the
// texture's handle found it, without resolving its name again. Raises 91 for a texture object
// whose name was never set.
std::shared_ptr<scene::Texture> CreateTextureVisual(world::gTexture& texture);

// The part of a game path after its last backslash: the key of a cache entry.
std::string AfterLastBackslash(const std::string& path);

}  // namespace modTextureCache
