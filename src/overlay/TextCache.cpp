// Rendered texts by text, font and colour.
#include "overlay/TextCache.h"

#include <vector>

#include "platform/pictures/Surface.h"
#include "platform/toolkit/RuntimeError.h"

namespace overlay {

void TextCache::Draw(platform::Surface& target, int x, int y, const std::string& text) {
  const platform::Font* font = target.GetFont();
  if (!font) platform::Raise(platform::kErrObjectNotSet, "The surface has no font");
  if (text.empty()) return;
  ++draws_;
  // The key carries the font and the colour, so a change of either makes a new picture.
  std::string key;
  key.reserve(text.size() + 24);
  key.append(reinterpret_cast<const char*>(&font), sizeof font);
  const uint32_t color = target.ForeColor();
  key.append(reinterpret_cast<const char*>(&color), sizeof color);
  key += text;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() >= kKeepDraws) Sweep();
    it = entries_.emplace(std::move(key), Entry{target.TextSurface(text), 0}).first;
    ++renders_;
  }
  it->second.lastUse = draws_;
  if (const auto& picture = it->second.picture) {
    target.BltClip(x, y, *picture,
                   platform::Surface::Rect{0, 0, picture->Width(), picture->Height()});
  }
}

void TextCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (draws_ - it->second.lastUse >= kKeepDraws)
      it = entries_.erase(it);
    else
      ++it;
  }
}

}  // namespace overlay
