// Feeds arbitrary bytes to the model loader. Bytes that start like a .x file go the whole way:
// written to a file and read through the mesh reader process, whose crashes and limits must come
// back as errors. All other bytes are taken as the reader's answer, the part the game itself
// decodes and builds faces from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/scene/XFile.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/Textures.h"

namespace {

// One scratch file a process; the run ends by exit(), which removes it.
const std::string& ScratchModel() {
  static const std::string path = "/tmp/qm_fuzz_model_" + std::to_string(::getpid()) + ".x";
  static const bool removedAtExit = std::atexit([] { std::remove(ScratchModel().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto mesh = scene::MeshBuilder::Create();
  try {
    if (bytes.substr(0, 4) == "xof ") {
      const std::string& path = ScratchModel();
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(size));
      scene::XFile::Load(*mesh, path, support::NamedTexture);
    } else {
      scene::XFile::LoadAnswer(*mesh, bytes, "fuzz.x", support::NamedTexture);
    }
    // Whatever was built can be scaled and prepared for drawing.
    mesh->Scale(2, 2, 2);
    mesh->Optimize();
  } catch (const platform::RuntimeError&) {
    // Refused, damaged or past the reader's limits: the error the game reports.
  }
  return 0;
}
