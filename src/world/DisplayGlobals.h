// The display objects, paths and hooks that the world, the session and the overlays share.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace rm {
class Frame;
}
namespace platform {
class Timer;
}

namespace modWorld {

// Root of the rendered scene: carries background and fog; the world's frame hangs under it.
extern std::shared_ptr<rm::Frame> FR_Scene;
// A root that is never rendered: the visual cache hangs loaded textures and meshes on it.
extern std::shared_ptr<rm::Frame> FR_Cache;

// AppPath + "Data", without a trailing separator: the root of Objects, Textures and sounds.
extern std::string DataPath;

// The host window's movement timer (1 ms): enabled while a world is loaded. Not owned.
extern platform::Timer* nRealTime;

// Adds a line to the console; until the console exists, lines go to standard error.
void ConsoleAddLine(const std::string& line);
// The console installs itself here; an empty function restores standard error.
void SetConsoleSink(std::function<void(const std::string&)> sink);

}  // namespace modWorld
