// The 3D display and the scene roots.
#include "display/DisplaySetup.h"

#include "platform/renderer/GlRenderer.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/Config.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/SettingsRecord.h"

namespace display {

namespace {
// Brings the 3D display up in one pass and takes it down in two. InitDisplay fills the shared
// DisplayObjects from the window's mode through the device to the two root frames. RestoreDisplay
// then drops the roots and leaves full screen, and ReleaseDisplayObjects lets go of the device
// before closing the window. That order matters, because RestoreDisplay reaches the window through
// DDraw, which ReleaseDisplayObjects clears.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kRenderModeBlendedSorted =
    scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency;
constexpr int kTextureQualityTrilinear = 5;
constexpr int kFogMethodVertex = 1;
constexpr int kFogModeLinear = 0;
}  // namespace

bool IsKnownRenderDevice(const std::string& identifier) { return identifier == "OpenGL"; }

void InitDisplay(DisplayObjects& d, const store::SettingsRecord& settings,
                 const platform::Config& config) {
  // Checked before anything in d is touched, so an unknown name raises with the display unchanged.
  // The comparison is case-sensitive.
  if (!IsKnownRenderDevice(settings.RenderDevice)) {
    platform::Raise(platform::kErrInvalidCall,
                    "Unknown render device \"" + settings.RenderDevice + "\"");
  }
  platform::GlWindow& window = d.frmMain.Window();
  // Full screen is the default: a missing entry or any value but "1" selects it.
  bool windowed = config.Value("Windowed", "0") == "1";
  window.SetDisplayMode(settings.ScreenWidth, settings.ScreenHeight, !windowed);
  d.DDraw = &window;
  d.DS_Back = &window.Back();
  d.DS_Back->SetForeColor(kWhite);
  d.DS_Back->SetFont(&d.frmMain.Font());

  d.RMDevice = scene::Device::Create(settings.ScreenWidth, settings.ScreenHeight);
  d.RMDevice->SetBackend(std::make_shared<gl::GlRenderer>());
  d.RMDevice->SetBufferCount(1);
  d.RMDevice->SetRenderMode(kRenderModeBlendedSorted);
  d.RMDevice->SetTextureQuality(kTextureQualityTrilinear);
  d.RMDevice->SetDither(true);
  d.RMDevice->SetQuality(settings.WireFrame ? scene::kQualityWireframe : scene::kQualityGouraud);

  d.FR_Cache = scene::Frame::Create();
  d.FR_Scene = scene::Frame::Create();
  d.FR_Scene->SetSceneBackgroundRGB(0, 0, 0);
  d.FR_Scene->SetSceneFogEnable(true);
  d.FR_Scene->SetSceneFogMethod(kFogMethodVertex);
  d.FR_Scene->SetSceneFogMode(kFogModeLinear);
  d.FR_Scene->SetSceneFogColor(static_cast<scene::Color>(platform::CLng(settings.FogColor)));
  d.FR_Scene->SetSceneFogParams(1.0f, settings.FogDistance, 0.0f);
}

void RestoreDisplay(DisplayObjects& d) {
  d.FR_Scene.reset();
  d.FR_Cache.reset();
  // DDraw is still null if InitDisplay was never reached or raised before the mode was set, and
  // the ending sequence calls this even then.
  if (d.DDraw) d.DDraw->RestoreDisplayMode();
}

void ReleaseDisplayObjects(DisplayObjects& d) {
  // The renderer lives in the device and needs the window's context until it is gone.
  d.RMViewport.reset();
  d.RMDevice.reset();
  d.DS_Back = nullptr;
  d.DDraw = nullptr;
  d.frmMain.Close();
}

}  // namespace display
