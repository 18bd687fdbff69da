// Sound device and buffers on SDL_mixer.
#include "platform/system/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {

// alsa-lib's error handler (snd_lib_error_handler_t).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints every failure of its own on standard error ("ALSA lib ...": eight lines where
// there is no sound card) before SDL hears of it; the game says in one line that sound is off
// instead. SDL loads the library at run time, so it is reached the same way, without a build
// dependency; where it is not installed there is nothing to quiet.
void QuietAlsa() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && *driver && !std::strstr(driver, "alsa")) return;  // ALSA will not be asked
  bool loadedHere = false;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!alsa) {
    alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    loadedHere = alsa != nullptr;
  }
  if (!alsa) return;
  auto setHandler =
      reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(IgnoreAlsaError);
  // Loaded here, the library stays loaded, and with it the quiet handler: SDL opens the same
  // library after this and may close and open it again with each device.
  if (!loadedHere || !setHandler) dlclose(alsa);
}

}  // namespace

Audio::Audio() {
  // SDL_mixer has one device per process: it is asked, not a flag of ours.
  if (IsOpen()) Raise(kErrInvalidCall, "The sound device is already open");
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Raise(kErrInvalidCall, std::string("No sound device: ") + SDL_GetError());
  }
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Raise(kErrInvalidCall, "No sound device: " + why);
  }
}

Audio::~Audio() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::IsOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

std::unique_ptr<Audio::Buffer> Audio::CreateBufferFromFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Raise(kErrFileNotFound, "File not found: " + path);
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) Raise(kErrInvalidCall, "Cannot load the sound " + path + ": " + Mix_GetError());
  int channel = nextChannel_++;
  // Every buffer keeps its own channel: playing one never stops another.
  if (Mix_AllocateChannels(-1) <= channel) Mix_AllocateChannels(channel + 8);
  std::unique_ptr<Buffer> b(new Buffer(chunk, channel));
  b->SetPanCentre();
  b->SetFullVolume();
  return b;
}

Audio::Buffer::Buffer(Mix_Chunk* chunk, int channel) : chunk_(chunk), channel_(channel) {}

Audio::Buffer::~Buffer() {
  Mix_HaltChannel(channel_);
  Mix_UnregisterAllEffects(channel_);
  Mix_FreeChunk(chunk_);
}

void Audio::Buffer::CountMixed(int, void*, int len, void* self) {
  static_cast<Buffer*>(self)->position_ += len;
}

void Audio::Buffer::Play() {
  if (IsPlaying()) return;
  // A halted or finished channel has dropped its effects; count afresh from the start.
  Mix_UnregisterAllEffects(channel_);
  position_ = 0;
  Mix_RegisterEffect(channel_, &Buffer::CountMixed, nullptr, this);
  if (Mix_PlayChannel(channel_, chunk_, 0) < 0) {
    Raise(kErrInvalidCall, std::string("Cannot play a sound: ") + Mix_GetError());
  }
}

void Audio::Buffer::Stop() {
  Mix_HaltChannel(channel_);
  position_ = 0;
}

bool Audio::Buffer::IsPlaying() const { return Mix_Playing(channel_) != 0; }

void Audio::Buffer::SetPanCentre() { Mix_SetPanning(channel_, 255, 255); }

void Audio::Buffer::SetFullVolume() { Mix_Volume(channel_, MIX_MAX_VOLUME); }

}  // namespace platform
