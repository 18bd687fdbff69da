// Test data: small wave files the game's sound device can load.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace support {

// A 16-bit stereo 22050 Hz PCM wave of `ms` milliseconds of a quiet square wave.
inline void WriteWave(const std::filesystem::path& path, int ms) {
  const uint32_t rate = 22050, frames = rate * static_cast<uint32_t>(ms) / 1000;
  const uint32_t dataBytes = frames * 4;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    int16_t s = (i / 50) % 2 ? 2000 : -2000;
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
}

}  // namespace support
