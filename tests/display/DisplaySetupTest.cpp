// InitDisplay and RestoreDisplay: the frame, back buffer, device and scene roots the game expects.
#include "display/DisplaySetup.h"

#include "DisplayFixture.h"
#include "platform/renderer/GlWindow.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Settings.h"

namespace {

using DisplaySetup = DisplayFixture;

TEST_F(DisplaySetup, DefaultsGiveA1024By768BackBufferWithWhiteTextInTheHostFont) {
  // The size comes from the defaults of a fresh database. Checking it first separates a changed
  // default from a fault in InitDisplay.
  ASSERT_EQ(settings.ScreenWidth, 1024);
  ASSERT_EQ(settings.ScreenHeight, 768);
  display::InitDisplay(display, settings, config);
  ASSERT_NE(display.DS_Back, nullptr);
  EXPECT_EQ(display.DS_Back->Width(), 1024);
  EXPECT_EQ(display.DS_Back->Height(), 768);
  EXPECT_EQ(display.DS_Back->ForeColor(), 0xFFFFFFu);
  // Compares addresses: the back buffer has to use the host window's own font object, not an equal
  // one.
  EXPECT_EQ(display.DS_Back->GetFont(), &display.frmMain.Font());
  EXPECT_EQ(display.DDraw, &display.frmMain.Window());
  EXPECT_EQ(display.RMDevice->GetWidth(), 1024);
  EXPECT_EQ(display.RMDevice->GetHeight(), 768);
  EXPECT_NE(display.RMDevice->GetBackend(), nullptr);
  EXPECT_EQ(display.RMDevice->GetBufferCount(), 1);
  EXPECT_EQ(display.RMDevice->GetRenderMode(), 3);
  EXPECT_EQ(display.RMDevice->GetTextureQuality(), 5);
  EXPECT_TRUE(display.RMDevice->GetDither());
}

// All three cases run on one display with no RestoreDisplay between them, so InitDisplay must also
// replace the size, quality and fog left by the case before.
TEST_F(DisplaySetup, SettingsDecideQualityFogAndSize) {
  struct Case {
    bool wire;
    float fogColor;
    float fogDistance;
    int w, h;
    int quality;
    uint32_t colour;
  };
  // The fog colour is stored as a float: 255.4 must come out as 0x0000FF with its fraction gone,
  // and 16711680 is 0xFF0000. Wire frame is the setting that goes with quality 64 in place of 137.
  for (const Case& c : {Case{false, 0.0f, 30000.0f, 640, 480, 137, 0x000000u},
                        Case{true, 255.4f, 5000.0f, 800, 600, 64, 0x0000FFu},
                        Case{false, 16711680.0f, 1.5f, 320, 240, 137, 0xFF0000u}}) {
    SCOPED_TRACE(c.quality);
    settings.WireFrame = c.wire;
    settings.FogColor = c.fogColor;
    settings.FogDistance = c.fogDistance;
    settings.ScreenWidth = c.w;
    settings.ScreenHeight = c.h;
    display::InitDisplay(display, settings, config);
    EXPECT_EQ(display.RMDevice->GetQuality(), c.quality);
    EXPECT_EQ(display.DS_Back->Width(), c.w);
    EXPECT_EQ(display.DS_Back->Height(), c.h);
    ASSERT_TRUE(display.FR_Scene);
    const scene::Frame& scene = *display.FR_Scene;
    EXPECT_EQ(scene.GetSceneBackground() & 0x00FFFFFFu, 0u);
    EXPECT_TRUE(scene.GetSceneFogEnable());
    EXPECT_EQ(scene.GetSceneFogMethod(), 1);
    EXPECT_EQ(scene.GetSceneFogMode(), 0);
    EXPECT_EQ(scene.GetSceneFogColor() & 0x00FFFFFFu, c.colour);
    // Each variable starts at a value other than the expected one, so a call that left it
    // unwritten would fail.
    float start = 0, end = 0, density = -1;
    scene.GetSceneFogParams(start, end, density);
    EXPECT_FLOAT_EQ(start, 1.0f);
    EXPECT_FLOAT_EQ(end, c.fogDistance);
    EXPECT_FLOAT_EQ(density, 0.0f);
    // Two separate roots: the cache is never part of the rendered scene.
    ASSERT_TRUE(display.FR_Cache);
    EXPECT_NE(display.FR_Cache, display.FR_Scene);
    EXPECT_FALSE(display.FR_Cache->GetParent());
    EXPECT_FALSE(display.FR_Scene->GetParent());
  }
}

TEST_F(DisplaySetup, UnknownRenderDeviceIsAnErrorForTheReport) {
  settings.RenderDevice = "IID_IDirect3DHALDevice";
  try {
    display::InitDisplay(display, settings, config);
    FAIL() << "an unknown device must raise";
  } catch (const platform::RuntimeError& e) {
    // The message has to name the device that was asked for, so the report shows which setting was
    // wrong.
    EXPECT_NE(e.description.find("IID_IDirect3DHALDevice"), std::string::npos);
  }
  // The error must come before the scene root and the device are stored, so no half-built display
  // is left behind.
  EXPECT_FALSE(display.FR_Scene);
  EXPECT_FALSE(display.RMDevice);
}

TEST_F(DisplaySetup, RestoreDisplayReleasesTheRootsAndLeavesFullScreen) {
  // The variable is removed for this one InitDisplay, so that the display opens full screen, and
  // is put back straight after it.
  unsetenv("QUILLMERE_WINDOWED");
  display::InitDisplay(display, settings, config);
  setenv("QUILLMERE_WINDOWED", "1", 1);
  // Weak pointers do not keep the roots alive, so their expiry shows that nothing else still holds
  // a root. They have to be taken before RestoreDisplay clears the members. TearDown calls
  // RestoreDisplay again, so a second call must do no harm.
  std::weak_ptr<scene::Frame> scene = display.FR_Scene, cache = display.FR_Cache;
  display::RestoreDisplay(display);
  EXPECT_TRUE(scene.expired());
  EXPECT_TRUE(cache.expired());
  EXPECT_FALSE(display.FR_Scene);
  EXPECT_FALSE(display.FR_Cache);
}

}  // namespace
