// Surfaces in memory: bitmaps decoded and scaled, copies, text and boxes.
#include "platform/pictures/Surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Font.h"
#include "platform/pictures/PicturesAhead.h"
#include "platform/system/DataFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {
// Coverage (0..255) from which a pixel of text counts as ink.
constexpr uint32_t kInkThreshold = 64;
}  // namespace

// Keeps a picture as one row-by-row array of 32-bit pixels and does its drawing on the CPU.
// Bitmaps are decoded and scaled into it; text becomes a small keyed surface that DrawText copies
// in through BltClip and BltFast. Drawing code writes its pixels and then reports the rectangle to
// Mark. This keeps one rule true: outside the dirty rectangles every pixel is 0, so Fill(0) clears
// only those. Pixels written without a Mark would survive that clear.
Surface::Surface(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) {
    Raise(kErrInvalidCall,
          "Invalid surface size " + std::to_string(width) + " x " + std::to_string(height));
  }
  pixels_.assign(static_cast<size_t>(width) * height, 0u);
}

std::unique_ptr<Surface> Surface::FromBitmapFile(const std::string& gamePath, int width,
                                                 int height, PicturesAhead* ahead) {
  return FromRealBitmapFile(ResolvePath(gamePath), width, height, ahead);
}

std::unique_ptr<Surface> Surface::FromRealBitmapFile(const std::string& path, int width,
                                                     int height, PicturesAhead* ahead) {
  const std::string& shown = path;  // how a person here writes it: the real path
  // Waits if the worker has not finished this file yet; when nothing comes back, the file is read
  // below.
  std::optional<Picture> early = ahead ? ahead->Take(path) : std::nullopt;
  // The file is read and its header checked before anything of the declared size is allocated.
  std::string bytes;
  BitmapHeader header{};
  if (!early) {
    bytes = ReadRegularFile(path, kBitmapFileLimit, shown);
    header = CheckBitmapHeader(bytes, shown);
  }
  // Only 0 x 0 asks for the picture's own size: 64 x 0 goes on to the size check and raises an
  // error. A bitmap header's height is negative when its rows run top-down, hence the abs.
  if (width == 0 && height == 0) {
    width = early ? early->Width : header.Width;
    height = early ? early->Height : std::abs(header.Height);
  }
  // Checked before decoding and before the result is allocated; the 64-bit product cannot wrap.
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<int64_t>(width) * height > kMaxBitmapPixels) {
    Raise(kErrInvalidCall, "Invalid surface size " + std::to_string(width) + " x " +
                               std::to_string(height) + " for " + shown);
  }
  Picture picture = early ? std::move(*early) : DecodeBitmap(bytes, header, shown);
  auto result = std::make_unique<Surface>(width, height);
  if (picture.Width == width && picture.Height == height) {
    result->pixels_ = std::move(picture.Argb);
    result->Mark(0, 0, width, height);
    return result;
  }
  // Borrows picture.Argb instead of copying it, so picture must stay alive until source is freed;
  // freeing source leaves those pixels alone.
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(picture.Argb.data(), picture.Width, picture.Height, 32,
                                         picture.Width * 4, SDL_PIXELFORMAT_ARGB8888);
  // Nearest-pixel scaling: the key colour must survive exactly.
  SDL_Surface* sized =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!source || !sized) {
    SDL_FreeSurface(source);
    SDL_FreeSurface(sized);
    Raise(kErrInvalidCall, std::string("Cannot make a surface: ") + SDL_GetError());
  }
  // SDL blends surfaces with an alpha channel by default; switched off, the blit copies pixels
  // instead of mixing them with the empty target.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  int rc = SDL_BlitScaled(source, nullptr, sized, nullptr);
  SDL_FreeSurface(source);
  if (rc != 0) {
    SDL_FreeSurface(sized);
    Raise(kErrInvalidCall, "Cannot scale the bitmap " + shown + ": " + SDL_GetError());
  }
  SDL_LockSurface(sized);
  for (int y = 0; y < height; ++y) {
    // The pitch counts bytes and may include padding, so the row start is found on a byte pointer
    // before the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sized->pixels) +
                                                        y * sized->pitch);
    for (int x = 0; x < width; ++x) result->pixels_[result->Index(x, y)] = row[x] | 0xFF000000u;
  }
  result->Mark(0, 0, width, height);
  SDL_UnlockSurface(sized);
  SDL_FreeSurface(sized);
  return result;
}

// The key is stored without alpha because BltFast compares it with pixels whose alpha is masked
// off; leftover alpha bits would keep it from ever matching.
void Surface::SetColorKey(uint32_t key) {
  keyed_ = true;
  key_ = key & 0x00FFFFFFu;
}

// Refuses empty and inverted rectangles too, so after it passes, the first pixel can be indexed
// and the width and height are positive counts.
bool Surface::Inside(const Rect& r, int w, int h) const {
  return r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h && r.Left < r.Right &&
         r.Top < r.Bottom;
}

int32_t Surface::BltFast(int x, int y, const Surface& src, const Rect& srcRect, int flags) {
  Rect dest{x, y, x + srcRect.Width(), y + srcRect.Height()};
  if (!Inside(srcRect, src.width_, src.height_) || !Inside(dest, width_, height_))
    return kErrInvalidRect;
  bool keyed = (flags & kSrcColorKey) && src.keyed_;
  const int w = srcRect.Width(), h = srcRect.Height();
  // A copy within one surface goes through a copy of the rows, so overlapping rows stay correct.
  std::vector<uint32_t> staged;
  const uint32_t* from = nullptr;
  size_t pitch = 0;
  if (&src == this) {
    staged.resize(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
      std::copy_n(&src.pixels_[src.Index(srcRect.Left, srcRect.Top + j)], w,
                  &staged[static_cast<size_t>(j) * w]);
    from = staged.data();
    pitch = static_cast<size_t>(w);
  } else {
    // Reads the source rows in place, so the step is the full source width, while staged rows are
    // packed to w.
    from = &src.pixels_[src.Index(srcRect.Left, srcRect.Top)];
    pitch = static_cast<size_t>(src.width_);
  }
  for (int j = 0; j < h; ++j) {
    const uint32_t* row = from + static_cast<size_t>(j) * pitch;
    uint32_t* out = &pixels_[Index(x, y + j)];
    if (!keyed) {
      std::copy_n(row, w, out);
      continue;
    }
    for (int i = 0; i < w; ++i)
      if ((row[i] & 0x00FFFFFFu) != src.key_) out[i] = row[i];
  }
  // The whole rectangle is marked even where keyed pixels were skipped: marking more than was
  // drawn still keeps everything outside at 0.
  Mark(x, y, x + w, y + h);
  return kOk;
}

int32_t Surface::BltClip(int x, int y, const Surface& src, const Rect& srcRect, int flags) {
  if (!Inside(srcRect, src.width_, src.height_)) return kErrInvalidRect;
  Rect part = srcRect;
  // What falls off the left is cut from the source: at x = -3, columns 0 to 10 become 3 to 10 and
  // land at x = 0. This comes before Right is limited, because that limit counts from the new
  // Left.
  if (x < 0) part.Left -= x, x = 0;
  if (y < 0) part.Top -= y, y = 0;
  part.Right = std::min(part.Right, part.Left + (width_ - x));
  part.Bottom = std::min(part.Bottom, part.Top + (height_ - y));
  // A start past the right or bottom edge makes the room left zero or negative and part empty;
  // BltFast would answer kErrInvalidRect for that.
  if (part.Left >= part.Right || part.Top >= part.Bottom) return kOk;
  return BltFast(x, y, src, part, flags);
}

int32_t Surface::Blt(const Rect& destRect, const Surface& src, const Rect& srcRect) {
  if (!Inside(srcRect, src.width_, src.height_) || !Inside(destRect, width_, height_))
    return kErrInvalidRect;
  if (&src != this && destRect.Width() == srcRect.Width() &&
      destRect.Height() == srcRect.Height()) {
    // Same size from another surface: whole rows, no sampling (the menu's background every frame).
    for (int j = 0; j < destRect.Height(); ++j)
      std::copy_n(&src.pixels_[src.Index(srcRect.Left, srcRect.Top + j)], destRect.Width(),
                  &pixels_[Index(destRect.Left, destRect.Top + j)]);
    Mark(destRect.Left, destRect.Top, destRect.Right, destRect.Bottom);
    return kOk;
  }
  // Sampled into a buffer first, so a surface stretched onto itself is read completely before it
  // is overwritten.
  std::vector<uint32_t> out(static_cast<size_t>(destRect.Width()) * destRect.Height());
  for (int j = 0; j < destRect.Height(); ++j) {
    // Rounding down keeps the row inside the source: 2 rows onto 4 read 0, 0, 1, 1, and 4 rows
    // onto 2 read 0 and 2.
    int sy = srcRect.Top +
             static_cast<int>(static_cast<int64_t>(j) * srcRect.Height() / destRect.Height());
    for (int i = 0; i < destRect.Width(); ++i) {
      int sx = srcRect.Left +
               static_cast<int>(static_cast<int64_t>(i) * srcRect.Width() / destRect.Width());
      out[static_cast<size_t>(j) * destRect.Width() + i] = src.pixels_[src.Index(sx, sy)];
    }
  }
  for (int j = 0; j < destRect.Height(); ++j)
    std::copy_n(&out[static_cast<size_t>(j) * destRect.Width()], destRect.Width(),
                &pixels_[Index(destRect.Left, destRect.Top + j)]);
  Mark(destRect.Left, destRect.Top, destRect.Right, destRect.Bottom);
  return kOk;
}

void Surface::Fill(uint32_t argb) {
  if (argb == 0) {
    // Outside the drawn rectangles everything is 0 already; all transparent is the same as
    // nothing drawn.
    for (const Rect& r : dirty_)
      for (int y = r.Top; y < r.Bottom; ++y)
        std::fill_n(pixels_.begin() + static_cast<ptrdiff_t>(Index(r.Left, y)), r.Width(), 0u);
    dirty_.clear();
  } else {
    std::fill(pixels_.begin(), pixels_.end(), argb);
    // Covers the whole surface, so the rectangles already listed merge into this one.
    Mark(0, 0, width_, height_);
  }
}

void Surface::Mark(int left, int top, int right, int bottom) {
  Rect r{std::max(left, 0), std::max(top, 0), std::min(right, width_), std::min(bottom, height_)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  auto join = [](const Rect& a, const Rect& b) {
    return Rect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom)};
  };
  auto area = [](const Rect& a) { return static_cast<int64_t>(a.Width()) * a.Height(); };
  // Whatever overlaps or touches the new rectangle joins it, until nothing does: the list never
  // overlaps, so no pixel is sent or blended twice.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < dirty_.size(); ++i) {
      const Rect& d = dirty_[i];
      // With <=, rectangles that only share an edge join as well: columns 0 to 10 and 10 to 20
      // over the same rows become 0 to 20.
      if (d.Left <= r.Right && r.Left <= d.Right && d.Top <= r.Bottom && r.Top <= d.Bottom) {
        r = join(r, d);
        dirty_.erase(dirty_.begin() + static_cast<ptrdiff_t>(i));
        joined = true;
        // The grown r may now reach a rectangle already passed over, so the scan starts again from
        // the first.
        break;
      }
    }
  }
  if (dirty_.size() < kMaxDirtyRects) {
    dirty_.push_back(r);
    return;
  }
  // Too many: the new one joins the rectangle it grows least, and what that now covers joins too.
  size_t best = 0;
  int64_t growth = INT64_MAX;
  for (size_t i = 0; i < dirty_.size(); ++i) {
    // Counts the pixels the join would add: a 10 x 10 rectangle joined with another 5 pixels to
    // its right becomes 25 x 10 and grows by 150.
    const int64_t g = area(join(dirty_[i], r)) - area(dirty_[i]);
    if (g < growth) growth = g, best = i;
  }
  const Rect joined = join(dirty_[best], r);
  dirty_.erase(dirty_.begin() + static_cast<ptrdiff_t>(best));
  // The erase made room for one, so this nested call can store its rectangle and goes no deeper.
  Mark(joined.Left, joined.Top, joined.Right, joined.Bottom);
}

std::unique_ptr<Surface> Surface::TextSurface(const std::string& text) const {
  // Tested before the text, so even an empty text raises the error when no font is set.
  if (!font_) Raise(kErrObjectNotSet, "The surface has no font");
  if (text.empty()) return nullptr;
  TextImage img = font_->Render(text, foreColor_);
  if (img.Width < 1 || img.Height < 1) return nullptr;
  auto out = std::make_unique<Surface>(img.Width, img.Height);
  // Any colour but the ink's will do as the key; the opposite one always differs.
  const uint32_t key = ~foreColor_ & 0x00FFFFFFu;
  // Black ink gives the key 0xFFFFFF. The fore colour is opaque, so a rendered pixel's alpha is
  // its coverage: 64 becomes ink, 63 becomes the key.
  out->SetColorKey(key);
  // Small anti-aliased text is mostly half-covered pixels and reads as grey over the scene; ink
  // the well-covered ones fully in the fore colour, as the desktop's plain text drawing does.
  for (size_t i = 0; i < img.Pixels.size(); ++i)
    out->pixels_[i] = (img.Pixels[i] >> 24) >= kInkThreshold ? foreColor_ : 0xFF000000u | key;
  out->Mark(0, 0, img.Width, img.Height);
  return out;
}

void Surface::DrawText(int x, int y, const std::string& text) {
  std::unique_ptr<Surface> ink = TextSurface(text);
  // The default flags include kSrcColorKey, so the gaps between letters leave the picture beneath
  // as it was.
  if (ink) BltClip(x, y, *ink, Rect{0, 0, ink->width_, ink->height_});
}

void Surface::FillRect(int x1, int y1, int x2, int y2, uint32_t argb) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_);
  y2 = std::min(y2, height_);
  if (x1 >= x2 || y1 >= y2) return;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) pixels_[Index(x, y)] = argb;
  Mark(x1, y1, x2, y2);
}

void Surface::DrawBox(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Without this, a box of no width would still get side lines: at x1 = x2 = 5 the left one would
  // fill column 5.
  if (x1 == x2 || y1 == y2) return;
  // Filled first so the outline lies on top. The outline stays inside the box: 0, 0, 10, 5 takes
  // rows 0 and 4 and columns 0 and 9. Each side is clipped by itself, so one beyond the surface is
  // left out, not moved to the border.
  if (fillSolid_) FillRect(x1, y1, x2, y2, fillColor_);
  FillRect(x1, y1, x2, y1 + 1, foreColor_);
  FillRect(x1, y2 - 1, x2, y2, foreColor_);
  FillRect(x1, y1, x1 + 1, y2, foreColor_);
  FillRect(x2 - 1, y1, x2, y2, foreColor_);
}

// Copies the pixels, so later drawing does not change the image. After ClearColorKey the old key
// still goes along, but colorKeyed is false and IsKeyed ignores it.
Image Surface::ToImage() const {
  Image img;
  img.width = width_;
  img.height = height_;
  img.argb = pixels_;
  img.colorKeyed = keyed_;
  img.colorKey = key_;
  return img;
}

}  // namespace platform
