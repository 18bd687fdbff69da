// Rendered texts kept between frames, so an overlay's unchanged text is not rasterised each frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {
class Font;
class Surface;
}  // namespace platform

namespace overlay {

class TextCache {
 public:
  // Draws `text` on `target` at (x, y) with the same pixels as target.DrawText (the target's font
  // and fore colour, clipped at the edges), from a picture made the first time the same text is
  // drawn in the same font and colour. Raises 91 when the target has no font.
  void Draw(platform::Surface& target, int x, int y, const std::string& text);

  // Pictures not drawn during the last `kKeepDraws` draws are dropped once the cache holds more
  // than that many, so texts that come and go (a running clock) do not pile up.
  static constexpr size_t kKeepDraws = 256;
  size_t Size() const { return entries_.size(); }
  // How many pictures were made (rasterised) so far.
  uint64_t Renders() const { return renders_; }

 private:
  struct Entry {
    std::unique_ptr<platform::Surface> picture;  // null for a text with no pixels
    uint64_t lastUse = 0;
  };
  void Sweep();

  std::unordered_map<std::string, Entry> entries_;
  uint64_t draws_ = 0;
  uint64_t renders_ = 0;
};

}  // namespace overlay
