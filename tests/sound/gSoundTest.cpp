// gSound on a real (dummy-driver) sound device: numbering, switch, play/stop semantics, no device.
#include "sound/gSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "platform/system/Log.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/TempDir.h"
#include "support/Waves.h"

namespace {

namespace fs = std::filesystem;
using support::WriteWave;

// Polls until `done` holds; false after `limitMs`. Real playback takes real time.
bool WaitFor(const std::function<bool()>& done, int limitMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWave(dir / "long.wav", 4000);
    WriteWave(dir / "short.wav", 60);
    std::ofstream(dir / "broken.wav") << "RIFF this is no wave";
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  support::TempDir temp_{"qm_sound"};
  fs::path dir = temp_.Path();
};

TEST_F(SoundTest, OpensTheDeviceAndNumbersEffectsFromOne) {
  bool enabled = false;  // the stored setting said off; a working device switches it on
  sound::gSound s(enabled);
  ASSERT_TRUE(enabled);
  for (int32_t n = 1; n <= 6; ++n)
    EXPECT_EQ(s.CreateWave(Path(n % 2 ? "long.wav" : "short.wav")), n);
  EXPECT_EQ(s.WaveCount(), 6);
  EXPECT_NE(s.Wave(1), s.Wave(6));
}

TEST_F(SoundTest, GamePathsWithBackslashesAndOtherCaseResolve) {
  bool enabled = true;
  sound::gSound s(enabled);
  std::string gamePath = dir.string() + "\\LONG.WAV";
  EXPECT_EQ(s.CreateWave(gamePath), 1);
}

TEST_F(SoundTest, SwitchedOffLoadsNothingAndIgnoresCalls) {
  bool enabled = true;
  sound::gSound s(enabled);
  ASSERT_EQ(s.CreateWave(Path("long.wav")), 1);
  s.PlayWave(1);
  ASSERT_TRUE(WaitFor([&] { return s.Wave(1)->Position() > 0; }));

  enabled = false;
  EXPECT_EQ(s.CreateWave(Path("short.wav")), 0);
  EXPECT_EQ(s.WaveCount(), 1);
  // A sound already playing plays on: StopWave is ignored while off.
  s.StopWave(1);
  EXPECT_TRUE(s.Wave(1)->IsPlaying());

  enabled = true;
  s.StopWave(1);
  EXPECT_FALSE(s.Wave(1)->IsPlaying());
  enabled = false;
  s.PlayWave(1);
  EXPECT_FALSE(s.Wave(1)->IsPlaying());
}

TEST_F(SoundTest, PlayingTwiceDoesNotRestart) {
  bool enabled = true;
  sound::gSound s(enabled);
  int32_t n = s.CreateWave(Path("long.wav"));
  s.PlayWave(n);
  ASSERT_TRUE(WaitFor([&] { return s.Wave(n)->Position() >= 4096; }));
  int64_t before = s.Wave(n)->Position();
  s.PlayWave(n);
  EXPECT_TRUE(s.Wave(n)->IsPlaying());
  EXPECT_GE(s.Wave(n)->Position(), before);
  int64_t later = s.Wave(n)->Position();
  ASSERT_TRUE(WaitFor([&] { return s.Wave(n)->Position() > later; }));
}

TEST_F(SoundTest, StopRewindsAndPlayStartsAfresh) {
  bool enabled = true;
  sound::gSound s(enabled);
  int32_t n = s.CreateWave(Path("long.wav"));
  s.PlayWave(n);
  ASSERT_TRUE(WaitFor([&] { return s.Wave(n)->Position() >= 8192; }));
  s.StopWave(n);
  EXPECT_FALSE(s.Wave(n)->IsPlaying());
  EXPECT_EQ(s.Wave(n)->Position(), 0);
  s.PlayWave(n);
  EXPECT_TRUE(s.Wave(n)->IsPlaying());
  EXPECT_LT(s.Wave(n)->Position(), 8192);
}

TEST_F(SoundTest, PlaysOnceWithoutLooping) {
  bool enabled = true;
  sound::gSound s(enabled);
  int32_t n = s.CreateWave(Path("short.wav"));
  s.PlayWave(n);
  EXPECT_TRUE(s.Wave(n)->IsPlaying());
  ASSERT_TRUE(WaitFor([&] { return !s.Wave(n)->IsPlaying(); }));
  s.PlayWave(n);  // a finished effect plays again
  EXPECT_TRUE(s.Wave(n)->IsPlaying());
}

TEST_F(SoundTest, NumbersThatNameNoEffectDoNothing) {
  bool enabled = true;
  sound::gSound s(enabled);
  ASSERT_EQ(s.CreateWave(Path("long.wav")), 1);
  for (int32_t n :
       {0, -1, 2, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(s.Wave(n), nullptr);
    EXPECT_NO_THROW(s.PlayWave(n));
    EXPECT_NO_THROW(s.StopWave(n));
    EXPECT_FALSE(s.Wave(1)->IsPlaying());
  }
}

TEST_F(SoundTest, MissingOrBrokenFilesRaiseToTheCaller) {
  bool enabled = true;
  sound::gSound s(enabled);
  try {
    s.CreateWave(Path("nowhere.wav"));
    FAIL() << "a missing file must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
    EXPECT_NE(e.description.find("nowhere.wav"), std::string::npos)
        << e.description;  // the report names it
  }
  EXPECT_THROW(s.CreateWave(Path("broken.wav")), platform::RuntimeError);
  EXPECT_EQ(s.WaveCount(), 0);
  EXPECT_EQ(s.CreateWave(Path("short.wav")), 1);  // failures take no number
}

TEST_F(SoundTest, NoDeviceMeansSilent) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    std::vector<std::string> said;
    platform::Log log;
    log.SetReportSink([&](const std::string& line) { said.push_back(line); });
    bool enabled = true;  // stored as on, but there is no device
    sound::gSound s(enabled, log);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(said.size(), 1u) << "one line says so";
    EXPECT_EQ(said[0].rfind("Quillmere: sound is off (", 0), 0u) << said[0];
    EXPECT_EQ(s.CreateWave(Path("long.wav")), 0);
    enabled = true;  // the console switching it on cannot conjure a device
    EXPECT_EQ(s.CreateWave(Path("long.wav")), 0);
    EXPECT_NO_THROW(s.PlayWave(1));
    EXPECT_NO_THROW(s.StopWave(1));
  }
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  bool enabled = false;
  sound::gSound again(enabled);  // the device opens again once a driver is there
  EXPECT_TRUE(enabled);
}

// ALSA where there may be no sound card (none on the test machines): alsa-lib's own error lines
// never reach standard error; the game's one line says whether sound is off.
TEST_F(SoundTest, AlsaSaysNothingOfItsOwn) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  // SDL's own choice (no driver named) ends with ALSA here too, after PulseAudio: the end-to-end
  // test covers it, since the leak scan at the end of a process that met PulseAudio's threads
  // can fail on its own.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  {
    std::vector<std::string> said;
    platform::Log log;
    log.SetReportSink([&](const std::string& line) { said.push_back(line); });
    bool enabled = true;
    testing::internal::CaptureStderr();
    { sound::gSound s(enabled, log); }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stderrText.find("ALSA lib"), std::string::npos) << stderrText;
    EXPECT_EQ(said.size(), enabled ? 0u : 1u);
  }
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
