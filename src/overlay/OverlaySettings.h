// The runtime settings the commands and the menu read and change, handed as references.
#pragma once
#include <cstdint>
#include <string>

namespace overlay {

// Each member refers to the session's runtime value of the same name (the Settings record's
// mirror; RoundState is the column GainMode). The values must outlive the overlays.
struct OverlaySettings {
  int16_t& RoundState;  // 0: no round under way
  bool& SoundEnabled;
  bool& WireFrame;
  int32_t& BoxSize;       // the warp field's bound on each axis
  int32_t& WonTime;       // seconds of the last penalty clock
  int32_t& TooTime;       // seconds of the last pitch black clock
  std::string& SakeTime;  // start of the penalty clock, a date-time text
  std::string& MuseTime;  // start of the pitch black clock
  double& LocX;           // the camera brush's saved place
  double& LocY;
  double& LocZ;
};

}  // namespace overlay
