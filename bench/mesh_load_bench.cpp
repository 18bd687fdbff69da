// The cost of loading one .x model through the mesh reader process (start it, parse, hand back,
// build the faces), beside Assimp parsing the same file inside the calling process as the game
// once did, for the shipped gate model and for a generated model of 20,000 faces.
#include <benchmark/benchmark.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <string>

#include "platform/scene/Face.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/XFile.h"

namespace {

std::string Gate() { return std::string(QM_SHIPPED_DATA) + "/Objects/Worlds/gate.x"; }

// A grid of 100 x 100 quads, each two triangles, written by our own .x writer.
const std::string& Grid() {
  static const std::string path = [] {
    auto mesh = scene::MeshBuilder::Create();
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        for (int half = 0; half < 2; ++half) {
          auto face = scene::Face::Create();
          float fx = static_cast<float>(x), fy = static_cast<float>(y);
          face->AddVertex(fx, fy, 0);
          face->AddVertex(half ? fx + 1 : fx, half ? fy : fy + 1, 0);
          face->AddVertex(fx + 1, fy + 1, 0);
          mesh->AddFace(face);
        }
      }
    }
    std::string p = (std::filesystem::temp_directory_path() / "qm_mesh_bench_grid.x").string();
    mesh->Save(p);
    return p;
  }();
  return path;
}

void ThroughReader(benchmark::State& state, const std::string& path) {
  int faces = 0;
  for (auto _ : state) {
    auto mesh = scene::MeshBuilder::Create();
    scene::XFile::Load(*mesh, path, nullptr);
    faces = mesh->GetFaceCount();
  }
  state.counters["faces"] = faces;
}

void InProcess(benchmark::State& state, const std::string& path) {
  unsigned meshes = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices |
                                    aiProcess_ValidateDataStructure);
    if (!scene) state.SkipWithError("Assimp could not read the file");
    meshes = scene ? scene->mNumMeshes : 0;
    benchmark::DoNotOptimize(meshes);
  }
}

void BM_GateThroughReader(benchmark::State& state) { ThroughReader(state, Gate()); }
void BM_GateAssimpInProcess(benchmark::State& state) { InProcess(state, Gate()); }
void BM_GridThroughReader(benchmark::State& state) { ThroughReader(state, Grid()); }
void BM_GridAssimpInProcess(benchmark::State& state) { InProcess(state, Grid()); }

BENCHMARK(BM_GateThroughReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GateAssimpInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridThroughReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridAssimpInProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
