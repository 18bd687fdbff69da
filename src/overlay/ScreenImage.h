// Screen bitmaps of the console and the menu, loaded colour-keyed at the size they are shown.
#pragma once
#include <memory>
#include <string>

namespace platform {
class PicturesAhead;
class Surface;
}  // namespace platform

namespace overlay {

// The bitmap at `path` (a game path) scaled to width x height with the colour key every bitmap
// of the game has. A missing or unreadable file raises its error with the path in the description,
// so the error report says which file. A picture `ahead` has read of the file is used instead.
std::shared_ptr<platform::Surface> LoadScreenImage(const std::string& path, int width, int height,
                                                   platform::PicturesAhead* ahead = nullptr);

}  // namespace overlay
