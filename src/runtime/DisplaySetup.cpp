// The 3D display and the scene roots.
#include "runtime/DisplaySetup.h"

#include "platform/Config.h"
#include "platform/Numbers.h"
#include "platform/RuntimeError.h"
#include "platform/gl/GlRenderer.h"
#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Viewport.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/frmMain.h"
#include "store/SettingsRecord.h"

namespace modWorld {

namespace {
// Sets up the window's display mode, the rendering device and the two root frames from the
// settings, and takes them down again. InitDisplay fills the globals. RestoreDisplay drops the
// frames and gives the display mode back through DDraw. ReleaseDisplayObjects sets DDraw to null,
// so it has to run after RestoreDisplay, which would otherwise skip the mode.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kRenderModeBlendedSorted =
    rm::Device::kBlendedTransparency | rm::Device::kSortedTransparency;
constexpr int kTextureQualityTrilinear = 5;
constexpr int kFogMethodVertex = 1;
constexpr int kFogModeLinear = 0;
}  // namespace

bool IsKnownRenderDevice(const std::string& identifier) { return identifier == "OpenGL"; }

void InitDisplay(const store::SettingsRecord& settings) {
  // Checked before the window is touched, so a refused name leaves the display mode and the
  // globals as they were. The match is exact: "opengl" is refused too.
  if (!IsKnownRenderDevice(settings.RenderDevice)) {
    platform::Raise(platform::kErrInvalidCall,
                    "Unknown render device \"" + settings.RenderDevice + "\"");
  }
  platform::Display& display = frmMain().Window();
  // Full screen unless the value is exactly "1".
  bool windowed = platform::ConfigValue("Windowed", "0") == "1";
  display.SetDisplayMode(settings.ScreenWidth, settings.ScreenHeight, !windowed);
  DDraw = &display;
  DS_Back = &display.Back();
  DS_Back->SetForeColor(kWhite);
  DS_Back->SetFont(&frmMain().Font());

  RMDevice = rm::Device::Create(settings.ScreenWidth, settings.ScreenHeight);
  RMDevice->SetBackend(std::make_shared<gl::GlRenderer>());
  RMDevice->SetBufferCount(1);
  RMDevice->SetRenderMode(kRenderModeBlendedSorted);
  RMDevice->SetTextureQuality(kTextureQualityTrilinear);
  RMDevice->SetDither(true);
  RMDevice->SetQuality(settings.WireFrame ? rm::kQualityWireframe : rm::kQualityGouraud);

  FR_Cache = rm::Frame::Create();
  FR_Scene = rm::Frame::Create();
  FR_Scene->SetSceneBackgroundRGB(0, 0, 0);
  FR_Scene->SetSceneFogEnable(true);
  FR_Scene->SetSceneFogMethod(kFogMethodVertex);
  FR_Scene->SetSceneFogMode(kFogModeLinear);
  FR_Scene->SetSceneFogColor(static_cast<rm::Color>(platform::CLng(settings.FogColor)));
  FR_Scene->SetSceneFogParams(1.0f, settings.FogDistance, 0.0f);
}

void RestoreDisplay() {
  FR_Scene.reset();
  FR_Cache.reset();
  // DDraw is null when InitDisplay stopped before setting it; there is no mode to give back
  // through it then.
  if (DDraw) DDraw->RestoreDisplayMode();
}

void ReleaseDisplayObjects() {
  // The renderer lives in the device and needs the window's context until it is gone.
  RMViewport.reset();
  RMDevice.reset();
  // Both pointers are borrowed from the window, so they are cleared before the window goes.
  DS_Back = nullptr;
  DDraw = nullptr;
  ReleaseFrmMain();
}

}  // namespace modWorld
