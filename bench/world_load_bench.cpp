// Loading a big map into the world, GPU buffers included, beside Assimp importing the same
// geometry written as a Wavefront .obj: first load in a fresh process for each side, repeat load
// in the same process, and peak memory, at 100k, 250k, 500k and 1M faces.
//
//   world_load_bench [runs=3] [faces...]   the whole table (medians of `runs` fresh processes)
//   world_load_bench map FILE.px           one process: first load, unload, repeat load
//
// Run with SDL_VIDEODRIVER=offscreen. The .obj side is the program assimp_obj_load beside this one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "platform/renderer/GlRenderer.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/system/Timer.h"
#include "support/GlContext.h"
#include "world/WorldContext.h"
#include "world/gMap.h"
#include "world/modMeshFile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A grid of quads, each its own face as the map format has it; textures cycle through a plain
// one, a colour-keyed one and a missing one (the default bitmap). The .obj holds the same quads.
// A map text is read up to 64 MiB, so a big map goes on in continuation files (map, map1, ...),
// each a map brush block of its own. Returns the map's files.
std::vector<std::string> Generate(int faces, const std::string& map, const std::string& obj) {
  const char* textures[] = {"wall", "{fence", "missing"};
  const std::streamoff kFileBytes = 48 << 20;
  std::vector<std::string> files{map};
  std::ofstream m(map, std::ios::binary), o(obj, std::ios::binary);
  m << "world\r\n{\r\nfd 5000\r\n}\r\nmapbrush\r\n{\r\nface\r\n{\r\n";
  char line[160];
  const int side = 1000;
  for (int i = 0; i < faces; ++i) {
    if (m.tellp() > kFileBytes) {
      m << "}\r\n}\r\n";
      m.close();
      files.push_back(map + std::to_string(files.size()));
      m.open(files.back(), std::ios::binary);
      m << "mapbrush\r\n{\r\nface\r\n{\r\n";
    }
    const int x = (i % side) * 10, z = (i / side) * 10;
    const int px[4] = {x, x, x + 10, x + 10}, pz[4] = {z, z + 10, z + 10, z};
    const int u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    m << "texture " << textures[i % 3] << "\r\n";
    for (int k = 0; k < 4; ++k) {
      std::snprintf(line, sizeof line, "vertex %d 0 %d %d %d\r\n", px[k], pz[k], u[k], v[k]);
      m << line;
      std::snprintf(line, sizeof line, "v %d 0 %d\nvt %d %d\n", px[k], pz[k], u[k], v[k]);
      o << line;
    }
    const int b = 4 * i + 1;
    std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", b, b, b + 1, b + 1, b + 2,
                  b + 2, b + 3, b + 3);
    o << line;
  }
  m << "}\r\n}\r\n";
  return files;
}

// Read, parse, build the world and upload the map mesh as the first frame would.
double LoadOnce(const world::WorldContext& context, const std::string& path,
                gl::GlRenderer& renderer, std::unique_ptr<world::gMap>& map) {
  const auto start = Clock::now();
  map = std::make_unique<world::gMap>(context);
  modMeshFile::LoadMapFile(*map, path, false);
  map->LoadObject();
  renderer.Upload(map->MapMeshBuilder());
  return Since(start);
}

int MapSide(const std::string& path) {
  support::GlContext context;
  if (!context.Error().empty()) {
    std::fprintf(stderr, "no GL context: %s\n", context.Error().c_str());
    return 1;
  }
  world::WorldContext world;
  world.DataPath = QM_BENCH_DATA;
  world.FR_Cache = scene::Frame::Create();
  world.FR_Scene = scene::Frame::Create();
  gl::GlRenderer renderer;
  // The driver and the renderer's shaders, before any map: what no map can go below.
  const double base = PeakMegabytes();
  std::unique_ptr<world::gMap> map;
  const double first = LoadOnce(world, path, renderer, map);
  const double hwm = PeakMegabytes();
  const int faces = map->MapMeshBuilder()->GetFaceCount();
  auto start = Clock::now();
  map->UnloadObject();
  map.reset();
  const double unload = Since(start);
  const double repeat = LoadOnce(world, path, renderer, map);
  std::printf("first %.4f repeat %.4f hwm %.1f base %.1f faces %d unload %.4f\n", first, repeat,
              hwm, base, faces, unload);
  return faces ? 0 : 1;
}

struct Result {
  double first = 0, repeat = 0, hwm = 0, base = 0;
};

// Runs `args` as a fresh process and reads its one line of figures.
bool RunSide(const std::vector<std::string>& args, Result& r) {
  const std::string out =
      std::filesystem::temp_directory_path() / ("qm_load_side_" + std::to_string(getpid()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (err != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  std::ifstream in(out);
  std::string word;
  while (in >> word) {
    if (word == "first")
      in >> r.first;
    else if (word == "repeat")
      in >> r.repeat;
    else if (word == "hwm")
      in >> r.hwm;
    else if (word == "base")
      in >> r.base;
  }
  std::filesystem::remove(out);
  return r.first > 0;
}

Result Median(std::vector<Result> rs) {
  auto mid = [&](auto field) {
    std::vector<double> v;
    for (const auto& r : rs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  return {mid(&Result::first), mid(&Result::repeat), mid(&Result::hwm), mid(&Result::base)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "map") return MapSide(argv[2]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100000, 250000, 500000, 1000000};
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string assimp =
      (std::filesystem::path(self).parent_path() / "assimp_obj_load").string();
  const auto dir =
      std::filesystem::temp_directory_path() / ("qm_world_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::printf("%9s | %-26s | %-26s | %-26s | %s\n", "faces", "first load map / obj (s)",
              "repeat load map / obj (s)", "peak memory map / obj (MB)",
              "ratios first, repeat, memory | start-up map / obj (MB), memory above it");
  int failures = 0;
  for (int n : sizes) {
    const std::string map = (dir / ("map" + std::to_string(n) + ".px")).string();
    const std::string obj = (dir / ("map" + std::to_string(n) + ".obj")).string();
    const std::vector<std::string> mapFiles = Generate(n, map, obj);
    std::vector<Result> ours, theirs;
    // The two sides take turns, so a change in the machine's load reaches both.
    for (int i = 0; i < runs; ++i) {
      Result a, b;
      if (RunSide({self, "map", map}, a)) ours.push_back(a);
      if (RunSide({assimp, obj}, b)) theirs.push_back(b);
    }
    for (const auto& f : mapFiles) std::filesystem::remove(f);
    std::filesystem::remove(obj);
    if (ours.empty() || theirs.empty()) {
      std::printf("%9d | a side failed\n", n);
      ++failures;
      continue;
    }
    const Result m = Median(ours), o = Median(theirs);
    std::printf(
        "%9d | %11.3f / %-12.3f | %11.3f / %-12.3f | %11.1f / %-12.1f | %.2fx, %.2fx, %.2fx | "
        "%.1f / %.1f, %.2fx\n",
        n, m.first, o.first, m.repeat, o.repeat, m.hwm, o.hwm, m.first / o.first,
        m.repeat / o.repeat, m.hwm / o.hwm, m.base, o.base, (m.hwm - m.base) / (o.hwm - o.base));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return failures ? 1 : 0;
}
