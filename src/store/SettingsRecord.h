// The Settings record as the 3D game holds it while it runs: one member per column.
#pragma once
#include <cstdint>
#include <string>

#include "rules/Round.h"

namespace store {

// Filled by LoadSettings at the start of the 3D game; the flat game does not use it. The session
// reads and changes it, and stores what it must at its end. The round (the columns GainMode,
// SakeTime, MuseTime, WonTime and TooTime) is held as the rules' round, converted only when the
// record is loaded and saved.
struct SettingsRecord {
  int32_t MouseSensitivity = 0;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::string RenderDevice;
  float ViewDistance = 0;
  float FogDistance = 0;
  float FogColor = 0;
  bool WireFrame = false;
  bool SoundEnabled = false;
  std::string Score1st;
  std::string Score2nd;
  rules::Round Round;  // the round under way, or the last one and its times
  double LocX = 0;     // the camera brush's saved place
  double LocY = 0;
  double LocZ = 0;
  int32_t BoxSize = 0;  // the warp field's bound on each axis
};

}  // namespace store
