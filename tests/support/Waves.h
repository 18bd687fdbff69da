// Test data: small wave files the game's sound device can load.
#pragma once
#include <filesystem>

namespace support {

// A 16-bit stereo 22050 Hz PCM wave of `ms` milliseconds of a quiet square wave.
void WriteWave(const std::filesystem::path& path, int ms);

// An 8-bit mono 8000 Hz PCM wave of `ms` milliseconds of silence.
void WriteSilentWave8(const std::filesystem::path& path, int ms);

}  // namespace support
