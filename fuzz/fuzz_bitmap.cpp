// Feeds arbitrary bytes to the bitmap loader: the header check, then the decoder behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pictures/Bitmap.h"
#include "platform/toolkit/RuntimeError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    platform::BitmapHeader header = platform::CheckBitmapHeader(bytes, "fuzz.bmp");
    // Large pictures that pass the check are legitimate and only slow: the checks above are what
    // a hostile size meets, so the decoder's time goes to small pictures of every layout.
    if (static_cast<int64_t>(header.Width) * std::abs(static_cast<int64_t>(header.Height)) >
        (1 << 20))
      return 0;
    platform::Picture picture = platform::DecodeBitmap(bytes, "fuzz.bmp");
    // What comes back is the picture the header declared, every pixel opaque.
    if (picture.Width != header.Width ||
        static_cast<size_t>(picture.Width) * picture.Height != picture.Argb.size()) {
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
