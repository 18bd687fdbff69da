// Loading a map of a million faces (read, parse, build the world, optimise the mesh), beside
// Assimp importing the same geometry written as a Wavefront .obj, in the same run; and the
// world's unload of that map.
#include <benchmark/benchmark.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "world/DisplayGlobals.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

namespace {

// QM_BENCH_FACES shrinks the map for profiling; the benchmark is about a million.
const int kFaces = std::getenv("QM_BENCH_FACES") ? std::atoi(std::getenv("QM_BENCH_FACES")) : 1000000;

struct Files {
  std::string dir, map, obj;
};

// A grid of quads, 1000 x 1000, each its own face as the map format has it; textures cycle
// through a plain one, a colour-keyed one and a missing one (the default bitmap).
const Files& Generated() {
  static const Files files = [] {
    Files f;
    f.dir = (std::filesystem::temp_directory_path() / "qm_world_bench").string();
    std::filesystem::create_directories(f.dir);
    f.map = f.dir + "/big.px";
    f.obj = f.dir + "/big.obj";
    const char* textures[] = {"wall", "{fence", "missing"};
    std::ofstream map(f.map, std::ios::binary), obj(f.obj, std::ios::binary);
    map << "world\r\n{\r\nfd 5000\r\n}\r\nmapbrush\r\n{\r\nface\r\n{\r\n";
    char line[160];
    int side = 1000;
    for (int i = 0; i < kFaces; ++i) {
      int x = (i % side) * 10, z = (i / side) * 10;
      const int px[4] = {x, x, x + 10, x + 10}, pz[4] = {z, z + 10, z + 10, z};
      const int u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
      map << "texture " << textures[i % 3] << "\r\n";
      for (int k = 0; k < 4; ++k) {
        std::snprintf(line, sizeof line, "vertex %d 0 %d %d %d\r\n", px[k], pz[k], u[k], v[k]);
        map << line;
        std::snprintf(line, sizeof line, "v %d 0 %d\nvt %d %d\n", px[k], pz[k], u[k], v[k]);
        obj << line;
      }
      int b = 4 * i + 1;
      std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", b, b, b + 1, b + 1, b + 2, b + 2, b + 3, b + 3);
      obj << line;
    }
    map << "}\r\n}\r\n";
    return f;
  }();
  return files;
}

double mapSeconds = 0, objSeconds = 0;

// The data folder and scene roots a world loads into, new for each benchmark.
void FreshScene() {
  modWorld::DataPath = QM_BENCH_DATA;
  modWorld::FR_Cache = rm::Frame::Create();
  modWorld::FR_Scene = rm::Frame::Create();
}

void BM_LoadMillionFaceMap(benchmark::State& state) {
  const Files& files = Generated();
  FreshScene();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto map = std::make_unique<world::gMap>();
    modMeshFile::LoadMapFile(*map, files.map, false);
    map->LoadObject();
    mapSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (map->MapMeshBuilder()->GetFaceCount() != kFaces) state.SkipWithError("wrong face count");
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = kFaces;
}

// The world's unload at the end of a session: faces leave the mesh in order, from the front.
void BM_UnloadMillionFaceMap(benchmark::State& state) {
  const Files& files = Generated();
  FreshScene();
  for (auto _ : state) {
    state.PauseTiming();
    auto map = std::make_unique<world::gMap>();
    modMeshFile::LoadMapFile(*map, files.map, false);
    map->LoadObject();
    state.ResumeTiming();
    map->UnloadObject();
    state.PauseTiming();
    if (map->MapMeshBuilder() && map->MapMeshBuilder()->GetFaceCount() != 0) state.SkipWithError("faces left");
    map.reset();
    state.ResumeTiming();
  }
}

void BM_AssimpObjSameGeometry(benchmark::State& state) {
  const Files& files = Generated();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(files.obj, aiProcess_ConvertToLeftHanded);
    objSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsigned faces = 0;
    for (unsigned i = 0; scene && i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    if (static_cast<int>(faces) != kFaces) state.SkipWithError("wrong face count");
    state.PauseTiming();
    importer.FreeScene();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_LoadMillionFaceMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpObjSameGeometry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnloadMillionFaceMap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (mapSeconds > 0 && objSeconds > 0) {
    std::printf("last run: map %.2f s, Assimp .obj %.2f s, map / obj = %.2f\n", mapSeconds, objSeconds,
                mapSeconds / objSeconds);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(Generated().dir);
  return 0;
}
