// The 3D game's runtime globals: display objects, the session objects and the quit flag.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {
class Display;
class Surface;
}  // namespace platform
namespace rm {
class Device;
class Frame;
class Viewport;
}  // namespace rm

namespace modWorld {

// Height of "A" in the host window's font, and the extra gap the overlays add between lines.
extern int16_t LineHeight;
extern int16_t LineGap;

// The display (the host window's), its back buffer, the rendering device and the viewport.
// Not owned here except the device and viewport; all null before InitDisplay.
extern platform::Display* DDraw;
extern platform::Surface* DS_Back;
extern std::shared_ptr<rm::Device> RMDevice;
extern std::shared_ptr<rm::Viewport> RMViewport;

}  // namespace modWorld
