// Windows bitmap files: the header checked before anything is allocated, then decoded whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest picture the game takes: no side above kMaxBitmapSide and no more than
// kMaxBitmapPixels in all (an 8K screen fits; 40000 x 40000 does not).
inline constexpr int kMaxBitmapSide = 16384;
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 25;

struct BitmapHeader {
  int32_t Width = 0;
  int32_t Height = 0;  // as written: negative for rows stored top to bottom
  int BitCount = 0;
  uint32_t Compression = 0;
};

// Reads the header of a bitmap file held in `bytes`: the small OS/2 core header (16-bit sizes)
// and every Windows information header (32-bit sizes). Raises 5 naming `shown` when the bytes
// are not a bitmap, declare a size of 0 or past the limits above, an unknown depth, or (for
// uncompressed pixels) more pixel rows than the file holds.
BitmapHeader CheckBitmapHeader(std::string_view bytes, const std::string& shown);

// A decoded picture: rows top to bottom, 0xFFRRGGBB (bitmaps are drawn opaque).
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Argb;
};

// Decodes every variant of the format that image tools write: 1, 4, 8, 16, 24 and 32 bits per
// pixel, palettes, RLE-4 and RLE-8, rows top-down or bottom-up, bit-field masks of any layout,
// OS/2 and V4/V5 headers. The header is checked first (CheckBitmapHeader). Raises 5 naming
// `shown` for anything the decoder refuses.
Picture DecodeBitmap(std::string_view bytes, const std::string& shown);
// The same for bytes whose header CheckBitmapHeader has already given as `checked`.
Picture DecodeBitmap(std::string_view bytes, const BitmapHeader& checked, const std::string& shown);

// Reads the bitmap file at `realPath` (a regular file within kBitmapFileLimit) and decodes it.
// Raises as ReadRegularFile and DecodeBitmap do, naming the file by that path.
Picture ReadBitmapPicture(const std::string& realPath);

}  // namespace platform
