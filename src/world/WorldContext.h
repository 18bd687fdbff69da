// What a world is handed by the session that owns it: the scene roots, the data folder, the links
// to the session's camera, craft, console and frame loop, and where console lines go.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "world/TextureFile.h"

#include "platform/system/Log.h"

namespace scene {
class Frame;
}

namespace world {

class SessionLinks;

struct WorldContext {
  // Root of the rendered scene: carries background and fog; the world's frame hangs under it.
  std::shared_ptr<scene::Frame> FR_Scene;
  // A root that is never rendered: the visual cache hangs loaded textures and meshes on it.
  std::shared_ptr<scene::Frame> FR_Cache;
  // AppPath + "Data", without a trailing separator: the root of Objects, Textures and sounds.
  std::string DataPath;
  // The session's camera, craft, console and frame loop; null: none of them (tests, tools).
  // It must outlive every world made with this context.
  SessionLinks* Links = nullptr;
  // Where the world's console lines go (its console sink: the session's console, or standard
  // error without one).
  platform::Log Log;
  // Shared by the copies of this context (the world keeps one): the texture names of a map read
  // and the handles they became.
  std::shared_ptr<TextureFiles> Lookups = std::make_shared<TextureFiles>();

  // Adds a line to the console (through Log).
  void ConsoleAddLine(const std::string& line) const;
};

}  // namespace world
