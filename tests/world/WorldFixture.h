// Shared set-up for world tests: a context with the fixture Data folder, fresh scene roots, the
// recording links and a captured console.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "world/SessionLinks.h"
#include "world/WorldContext.h"
#include "world/modMeshFile.h"

namespace world {
class gMap;
}

// Records what the world asks of the session, in order.
class RecordingLinks : public world::SessionLinks {
 public:
  std::vector<std::string> calls;
  bool cameraEnabled = false;
  bool consoleVisible = false;
  bool CameraEnabled() override { return cameraEnabled; }
  void SetCameraEnabled(bool on) override;
  void CameraAddRotation(int combine, float x, float y, float z, float angle) override;
  void CameraLoad(const std::shared_ptr<scene::Frame>& frame) override;
  void CameraUnload(const std::shared_ptr<scene::Frame>& frame) override;
  std::shared_ptr<world::PlayerBody> NewPlayer() override;
  bool ConsoleVisible() override { return consoleVisible; }
  void ToggleConsole() override;
  void RenderFrame() override { calls.push_back("RenderFrame"); }
  std::shared_ptr<scene::Frame> loadedOn;  // the frame CameraLoad was given
};

class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The fixture's Data folder (read-only: tests that write copy it first).
  static std::string FixtureData();
  // A fresh folder under the system temp folder, removed at TearDown.
  std::string TempDir();
  // Lines joined with CR LF, the map files' line end.
  static std::string Crlf(const std::vector<std::string>& lines);
  // Reads the lines as a map text into `map`, carrying `view` through.
  void Parse(world::gMap& map, const std::vector<std::string>& lines);

  std::vector<std::string> console;
  RecordingLinks links;
  // What every world of the test is handed (its links are `links`, its console `console`).
  world::WorldContext ctx;
  // The fog and view distances, as the map reader last returned them.
  modMeshFile::MapView view;

 private:
  std::vector<std::unique_ptr<support::TempDir>> temps_;
};
