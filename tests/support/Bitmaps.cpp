// Writes small 24-bit Windows bitmaps for tests.
#include "Bitmaps.h"

#include <fstream>

namespace support {

// Writes the two headers and then the pixel rows in one forward pass, so the sizes are worked out
// first. Numbers go out in the machine's own byte order, which suits the format on little-endian
// machines. `pixels` must hold at least width * height entries.
void WriteBitmap(const std::string& path, int width, int height,
                 const std::vector<uint32_t>& pixels) {
  // Rows are padded to a multiple of 4 bytes: width 3 needs 9 bytes and takes 12.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const uint32_t dataBytes = static_cast<uint32_t>(rowBytes * height);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("BM", 2);
  u32(54 + dataBytes);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(dataBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // Reused for each row; the padding bytes are never overwritten and stay zero.
  std::string row(static_cast<size_t>(rowBytes), '\0');
  for (int y = height - 1; y >= 0; --y) {  // bitmaps store the bottom row first
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      row[static_cast<size_t>(x) * 3] = static_cast<char>(p & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
    f.write(row.data(), rowBytes);
  }
}

}  // namespace support
