// The 3D game's runtime globals: display objects, the session objects and the quit flag.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Root of the rendered scene: carries background and fog; the world's frame hangs under it.
extern std::shared_ptr<rm::Frame> FR_Scene;
// A root that is never rendered: the visual cache hangs loaded textures and meshes on it.
extern std::shared_ptr<rm::Frame> FR_Cache;

// Adds a line to the console; until the console exists, lines go to standard error.
void ConsoleAddLine(const std::string& line);
// The console installs itself here; an empty function restores standard error.
void SetConsoleSink(std::function<void(const std::string&)> sink);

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
