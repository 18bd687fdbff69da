// A 32-bit picture in memory, the source of a texture (made from bitmaps and text).
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Rows top to bottom, pixels 0xAARRGGBB. With colorKeyed, every pixel whose red, green and
// blue equal the key's (alpha ignored) is a hole: it is not drawn and shows what is behind.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  bool colorKeyed = false;
  uint32_t colorKey = 0;

  bool IsKeyed(uint32_t pixel) const {
    return colorKeyed && ((pixel ^ colorKey) & 0x00FFFFFFu) == 0;
  }
};

}  // namespace platform
