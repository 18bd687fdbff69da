// The 3D game's sound effects: wave files loaded once, then played and stopped by number.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Audio.h"
#include "platform/system/Log.h"

namespace sound {

class gSound {
 public:
  // Opens the default sound device. `soundEnabled` is the game's shared switch: it becomes true
  // when the device opens and false when it does not: the game then runs silently, and `log`
  // has one report saying that sound is off and why.
  explicit gSound(bool& soundEnabled, const platform::Log& log = {});
  ~gSound();
  gSound(const gSound&) = delete;
  gSound& operator=(const gSound&) = delete;

  // Loads a wave file (a game path) and returns its number: 1 for the first, counting up, never
  // reused. Returns 0 and loads nothing while sound is switched off. A missing or unreadable file
  // raises to the caller.
  int32_t CreateWave(const std::string& fileName);
  // Plays the effect once from where it stands; one already playing goes on. Off, 0 or a number
  // that names no effect: nothing.
  void PlayWave(int32_t number);
  // Stops the effect and rewinds it, so StopWave then PlayWave starts afresh. Same guards as
  // PlayWave.
  void StopWave(int32_t number);

  // The buffer of an effect, or nullptr for a number that names none.
  platform::Audio::Buffer* Wave(int32_t number) const;
  int32_t WaveCount() const { return static_cast<int32_t>(Waves.size()); }

 private:
  bool& SoundEnabled;
  std::unique_ptr<platform::Audio> device_;
  // Declared after the device so that the buffers are released first.
  std::vector<std::unique_ptr<platform::Audio::Buffer>> Waves;
};

}  // namespace sound
