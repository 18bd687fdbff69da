// The sound device: one open at a time, on SDL's silent dummy driver.
#include "platform/system/Audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/toolkit/RuntimeError.h"

namespace {

// Opens the device, has a second refused and closes the first, twice over, so the second round
// proves that closing frees it. IsOpen is static and tells of the whole process, hence the check
// before the first open.
TEST(Audio, OneDeviceAtATimeAndItCanBeOpenedAgainAfterClosing) {
  // The 1 forces the silent driver over the environment's choice.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(platform::Audio::IsOpen());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::optional<platform::Audio> audio;
    audio.emplace();
    EXPECT_TRUE(platform::Audio::IsOpen());
    try {
      platform::Audio second;
      ADD_FAILURE() << "a second device opened";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrInvalidCall);
    }
    EXPECT_TRUE(platform::Audio::IsOpen()) << "the refused second one closed the first";
    audio.reset();
    EXPECT_FALSE(platform::Audio::IsOpen());
  }
}

}  // namespace
