// What a world is handed by the session that owns it: the scene roots, the data folder, the links
// to the session's camera, craft, console and frame loop, and where console lines go.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/system/Log.h"

namespace rm {
class Frame;
}

namespace world {

class SessionLinks;

// What texture lookups found on disk while a gTexture::LookupScope lives (see there).
struct TextureLookups {
  struct Found {
    std::shared_ptr<const std::string> fileName;
    int32_t width = 0, height = 0;
  };
  int scopes = 0;
  std::unordered_map<std::string, Found> found;  // by the path the name asked for
};

struct WorldContext {
  // Root of the rendered scene: carries background and fog; the world's frame hangs under it.
  std::shared_ptr<rm::Frame> FR_Scene;
  // A root that is never rendered: the visual cache hangs loaded textures and meshes on it.
  std::shared_ptr<rm::Frame> FR_Cache;
  // AppPath + "Data", without a trailing separator: the root of Objects, Textures and sounds.
  std::string DataPath;
  // The session's camera, craft, console and frame loop; null: none of them (tests, tools).
  // It must outlive every world made with this context.
  SessionLinks* Links = nullptr;
  // Where the world's console lines go (its console sink: the session's console, or standard
  // error without one).
  platform::Log Log;
  // Shared by the copies of this context (the world keeps one): a map read's texture lookups.
  std::shared_ptr<TextureLookups> Lookups = std::make_shared<TextureLookups>();

  // Adds a line to the console (through Log).
  void ConsoleAddLine(const std::string& line) const;
};

}  // namespace world
