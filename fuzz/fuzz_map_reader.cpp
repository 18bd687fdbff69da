// Feeds arbitrary bytes to the map reader as one map text, then loads what it made into the world.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scene/Frame.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/WorldContext.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const world::WorldContext context = [] {
    world::WorldContext c;
    c.DataPath = QM_FUZZ_DATA;  // texture and mesh names resolve against the fixture world
    c.FR_Scene = scene::Frame::Create();
    c.FR_Cache = scene::Frame::Create();
    c.Log.SetConsoleSink([](const std::string&) {});
    return c;
  }();
  world::gMap map(context);
  try {
    modMeshFile::ParseMapText(map, std::string(reinterpret_cast<const char*>(data), size),
                              "fuzz.px");
    // Whatever the reader made must load too: faces of any vertex count, lights of any type,
    // meshes of any name.
    map.LoadObject();
  } catch (const platform::RuntimeError&) {
    // Bad numbers, missing arguments and missing mesh files stop the read or the load: that is
    // the answer the game gives.
  }
  map.UnloadObject();
  return 0;
}
