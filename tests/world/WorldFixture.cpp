// Fixture set-up and the recording session links.
#include "WorldFixture.h"

#include "platform/scene/Frame.h"
#include "world/modMeshFile.h"

// Assimp 5.2 leaks its half-built scene when a truncated .x file makes it give up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {
// Stands in for the session and sets up each world test. The links and the players they create
// append a line for each recorded call to one shared list, so a test can check the order of
// camera, player and console requests together. SetUp points the context at these links and at the
// captured console before any test body runs.
class RecordingPlayer : public world::PlayerBody {
 public:
  explicit RecordingPlayer(std::vector<std::string>& calls) : calls_(calls) {}
  void LoadObject(const std::shared_ptr<scene::Frame>&) override { calls_.push_back("PlayerLoad"); }
  void UnloadObject(const std::shared_ptr<scene::Frame>&) override {
    calls_.push_back("PlayerUnload");
  }

 private:
  std::vector<std::string>& calls_;
};
}  // namespace

void RecordingLinks::SetCameraEnabled(bool on) {
  cameraEnabled = on;
  calls.push_back(on ? "CameraEnabled" : "CameraDisabled");
}
void RecordingLinks::CameraAddRotation(int combine, float x, float y, float z, float angle) {
  // std::to_string writes floats with six decimals, so an angle of 0.5 is recorded as "0.500000".
  calls.push_back("CameraAddRotation " + std::to_string(combine) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(angle));
}
void RecordingLinks::CameraLoad(const std::shared_ptr<scene::Frame>& frame) {
  loadedOn = frame;
  // A null frame is recorded under its own text, so a test can tell it from a real one.
  calls.push_back(frame ? "CameraLoad" : "CameraLoad none");
}
void RecordingLinks::CameraUnload(const std::shared_ptr<scene::Frame>& frame) {
  calls.push_back(frame ? "CameraUnload" : "CameraUnload none");
}
std::shared_ptr<world::PlayerBody> RecordingLinks::NewPlayer() {
  calls.push_back("NewPlayer");
  // The player keeps a reference to this list, so it must not be used after these links are gone.
  return std::make_shared<RecordingPlayer>(calls);
}
void RecordingLinks::ToggleConsole() {
  consoleVisible = !consoleVisible;
  calls.push_back("ToggleConsole");
}

void WorldFixture::SetUp() {
  ctx.DataPath = FixtureData();
  ctx.FR_Cache = scene::Frame::Create();
  ctx.FR_Scene = scene::Frame::Create();
  ctx.Links = &links;
  // The sink captures the fixture, so the log must not write through it once the fixture is
  // destroyed.
  ctx.Log.SetConsoleSink([this](const std::string& line) { console.push_back(line); });
}

void WorldFixture::TearDown() { temps_.clear(); }

std::string WorldFixture::FixtureData() { return std::string(QM_WORLD_FIXTURES) + "/Data"; }

std::string WorldFixture::TempDir() {
  // Each call adds a new folder, and temps_ keeps it until TearDown.
  temps_.push_back(std::make_unique<support::TempDir>("qm_world"));
  return temps_.back()->Str();
}

std::string WorldFixture::Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

void WorldFixture::Parse(world::gMap& map, const std::vector<std::string>& lines) {
  // The view goes in and comes back, so values from one parse carry into the next.
  view = modMeshFile::ParseMapText(map, Crlf(lines), "test.px", view);
}
