// 32-bit pictures the overlays and textures are made of: bitmaps, fast copies, text and boxes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pictures/Image.h"

namespace platform {

class Font;
class PicturesAhead;

class Surface {
 public:
  // Left and top inside, right and bottom just outside (a 10 x 5 rectangle is 0, 0, 10, 5).
  struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
  };
  // The pixel format, so callers can build a colour key from channel masks at any depth.
  struct PixelFormat {
    int BitCount = 32;
    uint32_t RedMask = 0x00FF0000u, GreenMask = 0x0000FF00u, BlueMask = 0x000000FFu;
    uint32_t AlphaMask = 0xFF000000u;
  };

  // Copy flags and results, with the values DirectDraw gave them.
  enum BltFastFlags : int { kNoColorKey = 0, kSrcColorKey = 1, kWait = 16 };
  enum BltResult : int32_t { kOk = 0, kErrInvalidRect = static_cast<int32_t>(0x88760096u) };

  // A surface of width x height pixels, fully transparent (alpha 0). Raises 5 for a size below 1.
  Surface(int width, int height);
  // A bitmap file (a game path) scaled to exactly width x height (nearest pixel, so key colours
  // stay exact), opaque; 0 x 0 keeps the picture's own size. Missing file: 53; not a regular
  // file or too long: 75; not a bitmap, a picture past the limits of Bitmap.h or a size below 1: 5.
  // Every error names the file.
  // A picture `ahead` has read of the file is used instead of reading it again.
  static std::unique_ptr<Surface> FromBitmapFile(const std::string& gamePath, int width,
                                                 int height, PicturesAhead* ahead = nullptr);
  // The same for a file already resolved on disk (ResolvePath): its real path names it in errors.
  static std::unique_ptr<Surface> FromRealBitmapFile(const std::string& realPath, int width,
                                                     int height, PicturesAhead* ahead = nullptr);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat GetPixelFormat() const { return PixelFormat{}; }

  // The source colour key: pixels whose red, green and blue equal the key's are skipped by
  // keyed copies and become holes in textures. Alpha is ignored.
  void SetColorKey(uint32_t key);
  void ClearColorKey() { keyed_ = false; }
  bool HasColorKey() const { return keyed_; }
  uint32_t ColorKey() const { return key_; }

  // Copies `srcRect` of `src` to (x, y). Never clips: a rectangle that is empty or leaves either
  // surface copies nothing and answers kErrInvalidRect. With kSrcColorKey, keyed pixels of the
  // source are skipped. Copies are immediate, so waiting costs nothing.
  int32_t BltFast(int x, int y, const Surface& src, const Rect& srcRect,
                  int flags = kSrcColorKey | kWait);
  // Copies `srcRect` of `src` stretched onto `destRect` (nearest pixel), without a colour key;
  // the same rule for rectangles past an edge.
  int32_t Blt(const Rect& destRect, const Surface& src, const Rect& srcRect);
  // Fills the whole surface with one colour (0 = transparent black, cheap on a mostly clear
  // surface).
  void Fill(uint32_t argb);

  // Text and boxes are drawn in the fore colour (0xRRGGBB, opaque).
  void SetForeColor(uint32_t rgb) { foreColor_ = 0xFF000000u | (rgb & 0x00FFFFFFu); }
  uint32_t ForeColor() const { return foreColor_ & 0x00FFFFFFu; }
  // Solid boxes are filled with the fill colour; transparent boxes (the default) are outlines only.
  void SetFillStyle(bool solid) { fillSolid_ = solid; }
  void SetFillColor(uint32_t rgb) { fillColor_ = 0xFF000000u | (rgb & 0x00FFFFFFu); }
  // The font text is drawn in (not owned; must outlive its use here).
  void SetFont(const Font* font) { font_ = font; }
  const Font* GetFont() const { return font_; }

  // Draws Windows-1252 text with its top-left at (x, y) on a transparent background, clipped at
  // the edges, in solid fore-colour pixels (no half-tones). Raises 91 when no font was set.
  void DrawText(int x, int y, const std::string& text);
  // A box from (x1, y1) to (x2, y2), right and bottom outside; clipped at the edges.
  void DrawBox(int x1, int y1, int x2, int y2);

  // The text as DrawText draws it here (this surface's font and fore colour) on a surface of its
  // own, as wide as the text and one line high, keyed on a colour that is not the ink's: a keyed
  // BltClip of it gives the same pixels as DrawText, so a text that does not change need not be
  // rasterised again. Raises 91 when no font was set; an empty text gives nullptr.
  std::unique_ptr<Surface> TextSurface(const std::string& text) const;
  // Copies the part of `srcRect` of `src` that lands on this surface, clipped at every edge;
  // nothing lands: kOk and nothing copied. A source rectangle that is empty or leaves `src`
  // answers kErrInvalidRect. Flags as for BltFast.
  int32_t BltClip(int x, int y, const Surface& src, const Rect& srcRect,
                  int flags = kSrcColorKey | kWait);

  uint32_t GetPixel(int x, int y) const { return pixels_[Index(x, y)]; }
  void SetPixel(int x, int y, uint32_t argb) {
    pixels_[Index(x, y)] = argb;
    Mark(x, y, x + 1, y + 1);
  }
  // Rows top to bottom, 0xAARRGGBB with straight alpha.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

  // The rectangles drawn on since the surface was made or last filled with 0 (outside them every
  // pixel is 0), so that a display sends and blends only those: none when nothing was drawn. They
  // do not overlap; there are at most kMaxDirtyRects, drawings near each other sharing one.
  static constexpr size_t kMaxDirtyRects = 16;
  const std::vector<Rect>& DirtyRects() const { return dirty_; }

  // The picture with its colour key, for a texture.
  Image ToImage() const;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
  bool Inside(const Rect& r, int w, int h) const;
  void FillRect(int x1, int y1, int x2, int y2, uint32_t argb);
  void Mark(int left, int top, int right, int bottom);

  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
  bool keyed_ = false;
  uint32_t key_ = 0;
  uint32_t foreColor_ = 0xFF000000u;
  uint32_t fillColor_ = 0xFF000000u;
  bool fillSolid_ = false;
  const Font* font_ = nullptr;
  std::vector<Rect> dirty_;
};

}  // namespace platform
