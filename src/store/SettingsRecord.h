// The Settings record as the 3D game holds it while it runs: one member per column.
#pragma once
#include <cstdint>
#include <string>

namespace store {

// The 3D round's state, stored as GainMode. A hand-edited record may hold any other number.
enum RoundStates : int16_t {
  RoundIdle = 0,            // no round under way
  RoundWarpPitchBlack = 1,  // warp run: the pitch black clock runs from MuseTime
  RoundPenalty = 2,         // ride-out: the penalty clock runs from SakeTime
  RoundPitchBlack = 3,      // ride-out, far enough: the pitch black clock runs from MuseTime
};


// Filled by LoadSettings at the start of the 3D game; the flat game does not use it. RoundState
// is the column GainMode. The session reads and changes it, and stores what it must at its end.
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
  int16_t RoundState = RoundIdle;  // a RoundStates value, or what a hand-edited record holds
  std::string MuseTime;    // start of the pitch black clock, a date-time text
  std::string SakeTime;    // start of the penalty clock
  int32_t WonTime = 0;     // seconds of the last penalty clock
  int32_t TooTime = 0;     // seconds of the last pitch black clock
  double LocX = 0;         // the camera brush's saved place
  double LocY = 0;
  double LocZ = 0;
  int32_t BoxSize = 0;  // the warp field's bound on each axis
};

}  // namespace store
