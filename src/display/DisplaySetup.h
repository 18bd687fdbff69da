// Setting up the 3D display and the scene roots, and giving the screen back at the end.
#pragma once
#include <string>

#include "display/DisplayObjects.h"
#include "platform/system/Config.h"
#include "store/SettingsRecord.h"

namespace display {

// The rendering devices this build offers ("OpenGL", the database's default).
bool IsKnownRenderDevice(const std::string& identifier);

// Needs the host window shown and `settings` loaded. Makes the ScreenWidth x ScreenHeight frame
// (full screen, or a window of that size when `config` says Windowed=1), its back buffer
// with white text in the host font, the device (quality 64 with WireFrame, else 137), FR_Cache,
// then FR_Scene with a black background and linear vertex fog from 1.0 to FogDistance in
// FogColor. Raises for an unknown RenderDevice or a display mode the driver refuses; traps
// nothing.
void InitDisplay(DisplayObjects& display, const store::SettingsRecord& settings,
                 const platform::Config& config);

// Releases FR_Scene then FR_Cache and leaves full screen.
void RestoreDisplay(DisplayObjects& display);

// Drops the device and viewport, then closes the host window (the program is ending).
void ReleaseDisplayObjects(DisplayObjects& display);

}  // namespace display
