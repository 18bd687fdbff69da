// Feeds arbitrary bytes to the map reader as one map text; the reader's own errors are expected.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/rm/Frame.h"
#include "world/DisplayGlobals.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    modWorld::DataPath = QM_FUZZ_DATA;  // texture names resolve against the fixture textures
    modWorld::FR_Scene = rm::Frame::Create();
    modWorld::FR_Cache = rm::Frame::Create();
    modWorld::SetConsoleSink([](const std::string&) {});
    return true;
  }();
  (void)ready;
  world::gMap map;
  try {
    modMeshFile::ParseMapText(map, std::string(reinterpret_cast<const char*>(data), size), "fuzz.px");
  } catch (const platform::RuntimeError&) {
    // Bad numbers and missing arguments stop the read: that is the reader's answer.
  }
  map.UnloadObject();
  return 0;
}
