// A camera brush with its craft and camera, for the camera and craft tests.
#include "CraftFixture.h"

#include <cstdlib>

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "sound/gSound.h"
#include "support/Waves.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMotion.h"

namespace testfix {

namespace fs = std::filesystem;
using support::WriteWave;

void CraftFixture::SetUp() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::create_directories(dir / "Data" / "sounds");
  // Long enough to be still playing when a test looks.
  for (const char* name : {"bang.wav", "juice.wav", "smack.wav", "boom.wav"})
    WriteWave(dir / "Data" / "sounds" / name, 4000);
  sound = std::make_unique<sound::gSound>(soundEnabled);
  ASSERT_TRUE(soundEnabled) << "no dummy sound device";

  root = scene::Frame::Create();
  // The camera brush as the world makes it, moving in its parent's axes (no world links).
  brush = std::make_shared<world::gBrush>(nullptr);
  brush->MapBrush = false;
  brush->CameraView = true;
  brush->Motion->Moveable = true;
  brush->LoadObject(root);
  player = std::make_shared<runtime::gPlayer>(*sound, (dir / "Data").string());
  device = scene::Device::Create(320, 240);
  camera =
      std::make_unique<runtime::gCamera>(mouseSensitivity, viewDistance, device, viewport, *this);
}

void CraftFixture::TearDown() {
  camera.reset();
  player.reset();
  brush.reset();
  root.reset();
  sound.reset();
}

void CraftFixture::LoadCraft() {
  brush->Player = player;
  camera->LoadObject(brush->Direct3DFrame());
  player->LoadObject(brush->Direct3DFrame());
  camera->Enabled = true;
}

bool CraftFixture::TakePlaying(int32_t number) {
  auto* wave = sound->Wave(number);
  if (!wave) return false;
  bool playing = wave->IsPlaying();
  sound->StopWave(number);
  return playing;
}

float CraftFixture::Height() const {
  world::Vector at;
  brush->GetPosition(at, false);
  return at.y;
}

void CraftFixture::Frame(int16_t wheel, bool jump) {
  camera->MovementReset();
  if (jump) camera->MoveJump();
  camera->MovementUpdate(wheel);
  brush->AdvanceBrush();
}

}  // namespace testfix
