// The comparison side of the map-load benchmark: Assimp importing a Wavefront .obj, in a process
// of its own that links nothing else. Prints "first <s> repeat <s> hwm <MB> faces <n>".
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "PeakMemory.h"

namespace {

unsigned Import(const char* path, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, aiProcess_ConvertToLeftHanded);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  unsigned faces = 0;
  for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
  return faces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assimp_obj_load FILE.obj\n");
    return 2;
  }
  double first = 0, repeat = 0;
  const double base = PeakMegabytes();  // the program and its libraries, before any file
  const unsigned faces = Import(argv[1], first);
  const double hwm = PeakMegabytes();
  Import(argv[1], repeat);
  std::printf("first %.4f repeat %.4f hwm %.1f base %.1f faces %u\n", first, repeat, hwm, base,
              faces);
  return faces ? 0 : 1;
}
