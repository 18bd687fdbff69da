// Bitmap decoding through gdk-pixbuf's BMP reader, behind our own header check.
#include "platform/pictures/Bitmap.h"

#include "platform/system/DataFile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>

#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {

// Turns the bytes of a bitmap file into an opaque picture, or raises an error that says why not.
// CheckBitmapHeader reads the declared sizes itself and compares them with the limits and with the
// length of the file. Only then does DecodeBitmap pass the bytes to gdk-pixbuf, whose result must
// agree with that header before its pixels are copied. ReadBitmapPicture runs the same steps on a
// file from disk.
[[noreturn]] void Refuse(const std::string& shown, const std::string& why) {
  Raise(kErrInvalidCall, "Cannot read the bitmap " + shown + ": " + why);
}

// Little-endian: the bytes 36 01 give 0x0136. Going through unsigned char keeps bytes from 0x80 up
// from being sign-extended. The caller makes sure that both bytes exist.
uint32_t Le16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// The information header follows these 14 bytes, so its own offset 4, the width, is at 18 in the
// file.
constexpr size_t kFileHeader = 14;
constexpr uint32_t kRle8 = 1, kRle4 = 2;

}  // namespace

BitmapHeader CheckBitmapHeader(std::string_view bytes, const std::string& shown) {
  // 26 bytes hold the file header and the smallest information header, enough for the reads up to
  // offset 25 below.
  if (bytes.size() < kFileHeader + 12 || bytes[0] != 'B' || bytes[1] != 'M')
    Refuse(shown, "not a bitmap");
  const uint32_t infoSize = Le32(bytes, 14);
  BitmapHeader h;
  if (infoSize == 12) {
    // These sizes are unsigned 16-bit values, so the height cannot be negative here.
    h.Width = static_cast<int32_t>(Le16(bytes, 18));
    h.Height = static_cast<int32_t>(Le16(bytes, 20));
    h.BitCount = static_cast<int>(Le16(bytes, 24));
  } else if (infoSize >= 16 && infoSize <= 4096 && bytes.size() >= kFileHeader + 16) {
    h.Width = static_cast<int32_t>(Le32(bytes, 18));
    h.Height = static_cast<int32_t>(Le32(bytes, 22));
    h.BitCount = static_cast<int>(Le16(bytes, 28));
    // Shorter headers have no such field, and Compression stays 0, which is treated as
    // uncompressed.
    if (infoSize >= 20 && bytes.size() >= kFileHeader + 20) h.Compression = Le32(bytes, 30);
  } else {
    Refuse(shown, "unknown header");
  }
  // In 64 bits the height -2147483648 has an absolute value, and the product of the sides cannot
  // overflow.
  const int64_t w = h.Width, rows = std::llabs(static_cast<int64_t>(h.Height));
  if (w <= 0 || rows == 0)
    Refuse(shown, "declares " + std::to_string(w) + " x " + std::to_string(h.Height) + " pixels");
  // Both limits are inclusive: 16384 x 2048 is exactly 2^25 pixels and passes.
  if (w > kMaxBitmapSide || rows > kMaxBitmapSide || w * rows > kMaxBitmapPixels) {
    Refuse(shown, std::to_string(w) + " x " + std::to_string(rows) +
                      " pixels is larger than the game takes");
  }
  switch (h.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Refuse(shown, std::to_string(h.BitCount) + " bits per pixel");
  }
  // The palette: no more colours than the depth can name (an optional one of at most 256 above
  // 8 bits), all of them inside the file. Readers size their colour table by this count.
  const uint64_t entryBytes = infoSize == 12 ? 3 : 4;
  // The colour count ends at byte 50, hence the 36 bytes of header required; without the field it
  // counts as 0.
  uint64_t colours = infoSize >= 36 && bytes.size() >= kFileHeader + 36 ? Le32(bytes, 46) : 0;
  const uint64_t maxColours = h.BitCount <= 8 ? uint64_t{1} << h.BitCount : 256;
  if (colours > maxColours) {
    Refuse(shown, std::to_string(colours) + " palette colours at " + std::to_string(h.BitCount) +
                      " bits per pixel");
  }
  // A count of zero stands for the full palette: 8 bits with a 40-byte header give 256 entries of
  // 4 bytes, ending at 14 + 40 + 1024 = 1078.
  if (colours == 0 && h.BitCount <= 8) colours = maxColours;
  const uint64_t paletteEnd = kFileHeader + infoSize + colours * entryBytes;
  const uint64_t start = Le32(bytes, 10);
  if (start > bytes.size()) Refuse(shown, "its pixels would start past its end");
  if (h.BitCount <= 8 && paletteEnd > bytes.size()) Refuse(shown, "its palette runs past its end");
  // Run-length pixels may legitimately be tiny; every other layout stores each row in full.
  if (h.Compression != kRle8 && h.Compression != kRle4) {
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as 12. Two such rows
    // need 12 + 9 = 21 bytes, as the last may lack its padding.
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * h.BitCount + 31) / 32 * 4;
    const uint64_t lastRow =
        (static_cast<uint64_t>(w) * h.BitCount + 7) / 8;  // its padding may be cut off
    const uint64_t need = rowBytes * static_cast<uint64_t>(rows - 1) + lastRow;
    // A start that points into the headers is counted from their end, so header bytes do not pass
    // for pixels.
    const uint64_t from = start < kFileHeader + infoSize ? kFileHeader + infoSize : start;
    // The comparison comes first because an unsigned subtraction would wrap around to a huge size.
    const uint64_t have = bytes.size() > from ? bytes.size() - from : 0;
    if (need > have) {
      Refuse(shown, std::to_string(w) + " x " + std::to_string(rows) + " pixels need " +
                        std::to_string(need) + " bytes, the file holds " + std::to_string(have));
    }
  }
  return h;
}

Picture DecodeBitmap(std::string_view bytes, const std::string& shown) {
  return DecodeBitmap(bytes, CheckBitmapHeader(bytes, shown), shown);
}

Picture DecodeBitmap(std::string_view bytes, const BitmapHeader& header, const std::string& shown) {
  GError* error = nullptr;
  // Only the BMP reader: a file named .bmp that holds another format is not a bitmap.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
  if (!loader) {
    std::string why = error ? error->message : "no bitmap reader";
    g_clear_error(&error);
    Raise(kErrInvalidCall, "Cannot read bitmaps: " + why);
  }
  // If this fails, error is already filled in, so the close below gets no place to report a second
  // one.
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), &error);
  // Closing always, even after a failed write, releases what the reader holds.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  // The loader owns the pixbuf, so it is released only after the last pixel has been copied, or on
  // a refusal.
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    std::string why = error ? error->message : "unreadable pixels";
    g_clear_error(&error);
    g_object_unref(loader);
    Refuse(shown, why);
  }
  Picture picture;
  picture.Width = gdk_pixbuf_get_width(pixbuf);
  picture.Height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // The copy below reads three 8-bit channels per pixel and trusts these sizes. The decoder gives
  // a plain row count, hence the absolute height.
  if (picture.Width != header.Width || picture.Height != std::abs(header.Height) || channels < 3 ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    g_object_unref(loader);
    Refuse(shown, "unexpected pixel layout");
  }
  picture.Argb.resize(static_cast<size_t>(picture.Width) * picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    // Rows are stepped by the stride, which may be larger than width times channels.
    const guchar* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < picture.Width; ++x) {
      const guchar* p = row + static_cast<size_t>(x) * channels;
      // A fourth channel is skipped and alpha is set to full: 255, 128, 0 becomes 0xFFFF8000.
      picture.Argb[static_cast<size_t>(y) * picture.Width + x] =
          0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  }
  g_object_unref(loader);
  return picture;
}

// The path serves both to open the file and to name it in errors.
Picture ReadBitmapPicture(const std::string& realPath) {
  const std::string bytes = ReadRegularFile(realPath, kBitmapFileLimit, realPath);
  return DecodeBitmap(bytes, CheckBitmapHeader(bytes, realPath), realPath);
}

}  // namespace platform
