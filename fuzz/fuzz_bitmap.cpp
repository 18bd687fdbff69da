// Feeds arbitrary bytes to the bitmap loader: the header check, then the decoder behind it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/RuntimeError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    platform::Picture picture = platform::DecodeBitmap(bytes, "fuzz.bmp");
    // What comes back is the picture the header declared, every pixel opaque.
    platform::BitmapHeader header = platform::CheckBitmapHeader(bytes, "fuzz.bmp");
    if (picture.Width != header.Width || static_cast<size_t>(picture.Width) * picture.Height != picture.Argb.size()) {
      __builtin_trap();
    }
    for (uint32_t p : picture.Argb) {
      if ((p >> 24) != 0xFF) __builtin_trap();
    }
  } catch (const platform::RuntimeError&) {
    // Not a bitmap, too large, or refused by the decoder: the error the game reports.
  }
  return 0;
}
