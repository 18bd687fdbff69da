// A camera brush under a root frame, with its craft and camera, on a real (dummy) sound device.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/gCamera.h"
#include "runtime/gPlayer.h"
#include "sound/gSound.h"
#include "support/TempDir.h"
#include "world/gBrush.h"

namespace scene {
class Device;
class Frame;
class Viewport;
}  // namespace scene

namespace testfix {

class CraftFixture : public ::testing::Test, public runtime::CameraBody {
 protected:
  void SetUp() override;
  void TearDown() override;

  world::gBrush* Brush() override { return brush.get(); }
  runtime::gPlayer* Player() override { return player.get(); }

  // As the world loads them: the craft on the brush, the camera, the craft's model, then enabled.
  void LoadCraft();
  // Whether the effect is playing; stops it, so that the next ask shows again.
  bool TakePlaying(int32_t number);
  // The camera brush's height.
  float Height() const;
  // One frame of the input pass as the controls run it, then one tick of the brush.
  void Frame(int16_t wheel = 0, bool jump = false);

  support::TempDir temp{"qm_craft"};
  std::filesystem::path dir = temp.Path();
  bool soundEnabled = true;
  int32_t mouseSensitivity = 3;
  float viewDistance = 6000;
  std::unique_ptr<sound::gSound> sound;
  std::shared_ptr<scene::Frame> root;
  std::shared_ptr<world::gBrush> brush;
  std::shared_ptr<runtime::gPlayer> player;
  std::shared_ptr<scene::Device> device;
  std::shared_ptr<scene::Viewport> viewport;
  std::unique_ptr<runtime::gCamera> camera;
};

}  // namespace testfix
