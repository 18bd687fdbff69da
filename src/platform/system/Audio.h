// The sound device and its buffers: one SDL_mixer channel per buffer, so buffers never cut each
// other off.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace platform {

class Audio {
 public:
  class Buffer;

  // Opens the default sound device (22050 Hz, 16-bit stereo). Raises a RuntimeError when no device
  // can be opened: that is the "no sound device" case, and the caller decides to run on silently.
  // Only one Audio may be open at a time.
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Loads a wave file (real path) into a new buffer, converted to the device's format, centred and
  // at full volume. A missing file raises 53 naming the file; a file that is no sound raises 5.
  std::unique_ptr<Buffer> CreateBufferFromFile(const std::string& path);

  // Whether an Audio is open right now.
  static bool IsOpen();

 private:
  int nextChannel_ = 0;
};

// One loaded sound on its own channel. Must not outlive the Audio that made it.
class Audio::Buffer {
 public:
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Plays once from the current position; a buffer that is already playing goes on undisturbed.
  void Play();
  // Stops and moves the play position back to the start.
  void Stop();
  bool IsPlaying() const;
  // Bytes of the device's output mixed from this buffer since it last started from the start.
  int64_t Position() const { return position_.load(); }
  // Centre pan, full volume (the only settings the game uses).
  void SetPanCentre();
  void SetFullVolume();

 private:
  friend class Audio;
  Buffer(Mix_Chunk* chunk, int channel);
  static void CountMixed(int channel, void* stream, int len, void* self);

  Mix_Chunk* chunk_;
  int channel_;
  std::atomic<int64_t> position_{0};
};

}  // namespace platform
