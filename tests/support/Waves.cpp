// Test data: small PCM wave files.
#include "Waves.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace support {

namespace {

// Writes PCM wave files byte by byte: a 44-byte header with the sizes worked out beforehand, then
// the samples. The number helpers copy the machine's own byte order, which is what RIFF wants on a
// little-endian one.
void U32(std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void U16(std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }

// The RIFF header of a PCM wave, `dataBytes` of samples to follow it.
void WriteHeader(std::ofstream& f, uint32_t rate, uint16_t channels, uint16_t bits,
                 uint32_t dataBytes) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.write("RIFF", 4);
  // The 36 bytes that follow this field before the samples: 4 for WAVE, 24 for the fmt chunk, 8
  // for the data chunk's head.
  U32(f, 36 + dataBytes);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  U32(f, 16);
  U16(f, 1);
  U16(f, channels);
  U32(f, rate);
  U32(f, rate * blockAlign);
  U16(f, blockAlign);
  U16(f, bits);
  f.write("data", 4);
  U32(f, dataBytes);
}

}  // namespace

void WriteWave(const std::filesystem::path& path, int ms) {
  const uint32_t rate = 22050, frames = rate * static_cast<uint32_t>(ms) / 1000;
  std::ofstream f(path, std::ios::binary);
  WriteHeader(f, rate, 2, 16, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // The sign flips every 50 frames, so a period is 100 frames, about 220 Hz.
    int16_t s = (i / 50) % 2 ? 2000 : -2000;
    U16(f, static_cast<uint16_t>(s));
    U16(f, static_cast<uint16_t>(s));
  }
}

void WriteSilentWave8(const std::filesystem::path& path, int ms) {
  const uint32_t rate = 8000, frames = rate * static_cast<uint32_t>(ms) / 1000;
  std::ofstream f(path, std::ios::binary);
  WriteHeader(f, rate, 1, 8, frames);
  // 8-bit PCM is unsigned, so its middle, and silence, is 0x80.
  f << std::string(frames, '\x80');
}

}  // namespace support
