// The 3D game's sound effects on the platform's audio buffers.
#include "sound/gSound.h"

#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"

namespace sound {

// Loads wave files into device buffers and plays or stops them by number. The constructor opens
// the device and sets the shared switch to match; CreateWave, PlayWave and StopWave read that
// switch at each call.
gSound::gSound(bool& soundEnabled, const platform::Log& log) : SoundEnabled(soundEnabled) {
  try {
    device_ = std::make_unique<platform::Audio>();
    SoundEnabled = true;
  } catch (const platform::RuntimeError& e) {
    // No device: silent, whatever the stored setting said.
    SoundEnabled = false;
    log.Report("Quillmere: sound is off (" + e.description + ").");
  }
}

gSound::~gSound() { Waves.clear(); }

int32_t gSound::CreateWave(const std::string& fileName) {
  // The switch belongs to the game and may be turned on without a device, so both are tested.
  if (!SoundEnabled || !device_) return 0;
  Waves.push_back(device_->CreateBufferFromFile(platform::ResolvePath(fileName)));
  return WaveCount();
}

platform::Audio::Buffer* gSound::Wave(int32_t number) const {
  // Numbers start at 1: with two waves, 2 is index 1, and 0 or 3 gives nullptr.
  if (number < 1 || number > WaveCount()) return nullptr;
  return Waves[static_cast<size_t>(number - 1)].get();
}

void gSound::PlayWave(int32_t number) {
  if (!SoundEnabled) return;
  if (auto* b = Wave(number)) b->Play();
}

void gSound::StopWave(int32_t number) {
  if (!SoundEnabled) return;
  if (auto* b = Wave(number)) b->Stop();
}

}  // namespace sound
