// InitDisplay and RestoreDisplay: the frame, back buffer, device and scene roots the game expects.
#include "runtime/DisplaySetup.h"

#include "RuntimeFixture.h"
#include "platform/Display.h"
#include "platform/RuntimeError.h"
#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/frmMain.h"
#include "store/Settings.h"

namespace {

using testfix::RuntimeFixture;
using DisplaySetup = RuntimeFixture;

TEST_F(DisplaySetup, DefaultsGiveA1024By768BackBufferWithWhiteTextInTheHostFont) {
  ASSERT_EQ(program.Settings.ScreenWidth, 1024);
  ASSERT_EQ(program.Settings.ScreenHeight, 768);
  modWorld::InitDisplay(program.Settings);
  // Asserted rather than expected, because the checks below dereference the pointer and a null one
  // must end the test here.
  ASSERT_NE(modWorld::DS_Back, nullptr);
  EXPECT_EQ(modWorld::DS_Back->Width(), 1024);
  EXPECT_EQ(modWorld::DS_Back->Height(), 768);
  EXPECT_EQ(modWorld::DS_Back->ForeColor(), 0xFFFFFFu);
  // Compares addresses: the back buffer must point at the form's own font object, and an equal
  // copy would fail.
  EXPECT_EQ(modWorld::DS_Back->GetFont(), &modWorld::frmMain().Font());
  EXPECT_EQ(modWorld::DDraw, &modWorld::frmMain().Window());
  EXPECT_EQ(modWorld::RMDevice->GetWidth(), 1024);
  EXPECT_EQ(modWorld::RMDevice->GetHeight(), 768);
  EXPECT_NE(modWorld::RMDevice->GetBackend(), nullptr);
  EXPECT_EQ(modWorld::RMDevice->GetBufferCount(), 1);
  EXPECT_EQ(modWorld::RMDevice->GetRenderMode(), 3);
  EXPECT_EQ(modWorld::RMDevice->GetTextureQuality(), 5);
  EXPECT_TRUE(modWorld::RMDevice->GetDither());
}

// Runs InitDisplay once per case with no RestoreDisplay between, so the second and third calls
// must also replace the size, quality and fog left by the one before.
TEST_F(DisplaySetup, SettingsDecideQualityFogAndSize) {
  struct Case {
    bool wire;
    float fogColor;
    float fogDistance;
    int w, h;
    int quality;
    uint32_t colour;
  };
  // The fog colour is stored as a float and must arrive as a whole 24-bit number: 255.4 loses its
  // fraction and gives 0x0000FF, and 16711680 is 255 * 65536, so 0xFF0000. Wire frame alone moves
  // the expected quality from 137 to 64.
  for (const Case& c : {Case{false, 0.0f, 30000.0f, 640, 480, 137, 0x000000u},
                        Case{true, 255.4f, 5000.0f, 800, 600, 64, 0x0000FFu},
                        Case{false, 16711680.0f, 1.5f, 320, 240, 137, 0xFF0000u}}) {
    SCOPED_TRACE(c.quality);
    program.Settings.WireFrame = c.wire;
    program.Settings.FogColor = c.fogColor;
    program.Settings.FogDistance = c.fogDistance;
    program.Settings.ScreenWidth = c.w;
    program.Settings.ScreenHeight = c.h;
    modWorld::InitDisplay(program.Settings);
    EXPECT_EQ(modWorld::RMDevice->GetQuality(), c.quality);
    EXPECT_EQ(modWorld::DS_Back->Width(), c.w);
    EXPECT_EQ(modWorld::DS_Back->Height(), c.h);
    ASSERT_TRUE(modWorld::FR_Scene);
    const rm::Frame& scene = *modWorld::FR_Scene;
    // The mask drops the top byte, so only the three colour bytes are compared.
    EXPECT_EQ(scene.GetSceneBackground() & 0x00FFFFFFu, 0u);
    EXPECT_TRUE(scene.GetSceneFogEnable());
    EXPECT_EQ(scene.GetSceneFogMethod(), 1);
    EXPECT_EQ(scene.GetSceneFogMode(), 0);
    EXPECT_EQ(scene.GetSceneFogColor() & 0x00FFFFFFu, c.colour);
    // Starting values differ from every expected result, so a call that wrote nothing would fail
    // all three checks.
    float start = 0, end = 0, density = -1;
    scene.GetSceneFogParams(start, end, density);
    EXPECT_FLOAT_EQ(start, 1.0f);
    EXPECT_FLOAT_EQ(end, c.fogDistance);
    EXPECT_FLOAT_EQ(density, 0.0f);
    // Two separate roots: the cache is never part of the rendered scene.
    ASSERT_TRUE(modWorld::FR_Cache);
    EXPECT_NE(modWorld::FR_Cache, modWorld::FR_Scene);
    EXPECT_FALSE(modWorld::FR_Cache->GetParent());
    EXPECT_FALSE(modWorld::FR_Scene->GetParent());
  }
}

TEST_F(DisplaySetup, UnknownRenderDeviceIsAnErrorForTheReport) {
  program.Settings.RenderDevice = "IID_IDirect3DHALDevice";
  try {
    modWorld::InitDisplay(program.Settings);
    FAIL() << "an unknown device must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_NE(e.description.find("IID_IDirect3DHALDevice"), std::string::npos);
  }
  // A failed InitDisplay must leave neither a scene root nor a device behind.
  EXPECT_FALSE(modWorld::FR_Scene);
  EXPECT_FALSE(modWorld::RMDevice);
}

TEST_F(DisplaySetup, RestoreDisplayReleasesTheRootsAndLeavesFullScreen) {
  // The fixture sets this variable for the whole process, so it is removed just for this
  // InitDisplay and put back straight after.
  unsetenv("QUILLMERE_WINDOWED");
  modWorld::InitDisplay(program.Settings);
  setenv("QUILLMERE_WINDOWED", "1", 1);
  // Weak pointers do not keep the frames alive, so expiry proves that the last owner let go, which
  // the emptied globals alone would not show.
  std::weak_ptr<rm::Frame> scene = modWorld::FR_Scene, cache = modWorld::FR_Cache;
  modWorld::RestoreDisplay();
  EXPECT_TRUE(scene.expired());
  EXPECT_TRUE(cache.expired());
  EXPECT_FALSE(modWorld::FR_Scene);
  EXPECT_FALSE(modWorld::FR_Cache);
}

}  // namespace
