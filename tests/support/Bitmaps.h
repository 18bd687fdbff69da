// Writes small 24-bit Windows bitmaps for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// `pixels` are 0x00RRGGBB, rows top to bottom.
void WriteBitmap(const std::string& path, int width, int height,
                 const std::vector<uint32_t>& pixels);

}  // namespace support
