// The menu: drawing, hit testing, the buttons' actions and the saved round state.
#include "overlay/gMenu.h"

#include "overlay/ScreenImage.h"
#include "overlay/gHud.h"
#include "platform/EventPump.h"
#include "platform/Numbers.h"
#include "platform/RuntimeError.h"
#include "sound/gSound.h"
#include "store/clsDBConnection.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace overlay {

namespace {
// RoundState without a round under way.
constexpr int16_t kRoundIdle = 0;

struct ButtonFiles {
  const char* normal;
  const char* hover;
};
constexpr ButtonFiles kButtonFiles[4] = {{"play2.bmp", "play1.bmp"},
                                         {"exit2.bmp", "exit1.bmp"},
                                         {"easy2.bmp", "easy1.bmp"},
                                         {"hard2.bmp", "hard1.bmp"}};

void Check(int32_t rc, const char* what) {
  if (rc != platform::Surface::kOk)
    platform::Raise(rc, std::string("The menu's ") + what + " could not be drawn");
}
}  // namespace

gMenu::gMenu(const OverlayScreen& screen, store::SettingsRecord& settings,
             store::clsDBConnection* db, world::gMap& map, gHud& hud, int16_t& screenX,
             int16_t& screenY)
    : screen_(screen),
      settings_(settings),
      db_(db),
      map_(map),
      hud_(hud),
      ScreenX(screenX),
      ScreenY(screenY) {}

gMenu::~gMenu() = default;

std::shared_ptr<platform::Surface> gMenu::LoadImage(const std::string& dataPath,
                                                    const std::string& name, int w, int h) {
  return LoadScreenImage(dataPath + "\\textures\\Screen\\" + name, w, h);
}

void gMenu::LoadObject(const std::string& dataPath, sound::gSound& sound) {
  PointerRect = GetRect(0, 0, 11, 19);
  PointerSurface = LoadImage(dataPath, "mouse.bmp", PointerRect.Right, PointerRect.Bottom);
  BackgroundSurface = LoadImage(dataPath, "bgwhite.bmp", screen_.Width, screen_.Height);
  for (size_t i = 0; i < kButtons.size(); ++i) {
    NormalImages[i] =
        LoadImage(dataPath, kButtonFiles[i].normal, kButtons[i].Width, kButtons[i].Height);
    HoverImages[i] =
        LoadImage(dataPath, kButtonFiles[i].hover, kButtons[i].Width, kButtons[i].Height);
  }
  sound_ = &sound;
  RolloutSound = sound.CreateWave(dataPath + "\\sounds\\rollout.wav");
}

platform::Surface::Rect gMenu::GetRect(int32_t top, int32_t Left, int32_t Right, int32_t Bottom) {
  return platform::Surface::Rect{Left, top, Right, Bottom};
}

bool gMenu::Under(size_t i) const {
  // Strictly inside: a pointer on the edge is outside.
  const ButtonRect& r = kButtons[i];
  return r.X < ScreenX && ScreenX < r.X + r.Width && r.Y < ScreenY && ScreenY < r.Y + r.Height;
}

gMenu::Button gMenu::ButtonUnderPointer() const {
  for (size_t i = 0; i < kButtons.size(); ++i)
    if (Under(i)) return static_cast<Button>(i + 1);
  return kNone;
}

bool gMenu::CoversWhole(const platform::Surface& DS_Back) const {
  // The background is a bitmap (opaque in every pixel) copied without a colour key over the
  // screen's rectangle from (0, 0); a copy that does not fit fails the frame, so it is never shown.
  return Visible && BackgroundSurface && screen_.Width == DS_Back.Width() &&
         screen_.Height == DS_Back.Height();
}

void gMenu::EtchStone() {
  if (db_) {
    db_->dbQuery("UPDATE Settings SET GainMode=? WHERE ID=1;", {settings_.RoundState});
    db_->dbQuery("UPDATE Settings SET WonTime=? WHERE ID=1;", {settings_.WonTime});
    db_->dbQuery("UPDATE Settings SET TooTime=? WHERE ID=1;", {settings_.TooTime});
    db_->dbQuery("UPDATE Settings SET SakeTime=? WHERE ID=1;", {settings_.SakeTime});
    db_->dbQuery("UPDATE Settings SET MuseTime=? WHERE ID=1;", {settings_.MuseTime});
  }
  // A camera brush that never got its frame (no map, a failed load) has no place: the stored one
  // stays rather than being overwritten with the origin.
  const auto& brush = map_.CameraBrush();
  if (!brush || !brush->Direct3DFrame()) return;
  world::Vector v{};
  brush->GetPosition(v, false);
  settings_.LocX = v.x;
  settings_.LocY = v.y;
  settings_.LocZ = v.z;
  if (db_) {
    db_->dbQuery("UPDATE Settings SET LocX=? WHERE ID=1;", {settings_.LocX});
    db_->dbQuery("UPDATE Settings SET LocY=? WHERE ID=1;", {settings_.LocY});
    db_->dbQuery("UPDATE Settings SET LocZ=? WHERE ID=1;", {settings_.LocZ});
  }
}

void gMenu::ToggleMenu() {
  if (!Visible) {
    EtchStone();
    Visible = true;
    ScreenX = platform::CInt(screen_.Width / 2.0);
    ScreenY = platform::CInt(screen_.Height / 2.0);
    return;
  }
  if (!map_.Loaded()) return;
  Visible = false;
  std::shared_ptr<store::Recordset> rs;
  if (!db_ ||
      !db_->rsQuery(rs,
                    "SELECT GainMode, SakeTime, MuseTime, WonTime, TooTime, LocX, LocY, LocZ "
                    "FROM Settings WHERE ID=1;"))
    return;  // the connection has reported it; the values in hand stay
  if (store::clsDBConnection::rsEnd(rs)) {
    store::clsDBConnection::rsClose(rs, true);
    return;
  }
  // Everything is read before anything changes, so a bad column leaves the state whole.
  const int16_t gainMode = platform::CInt(rs->Fields("GainMode").ToDouble());
  const std::string sakeTime = rs->Fields("SakeTime").ToText();
  const std::string museTime = rs->Fields("MuseTime").ToText();
  const int32_t wonTime = rs->Fields("WonTime").ToLong();
  const int32_t tooTime = rs->Fields("TooTime").ToLong();
  const world::Vector at{static_cast<float>(rs->Fields("LocX").ToDouble()),
                         static_cast<float>(rs->Fields("LocY").ToDouble()),
                         static_cast<float>(rs->Fields("LocZ").ToDouble())};
  store::clsDBConnection::rsClose(rs, true);
  settings_.RoundState = kRoundIdle;
  if (const auto& brush = map_.CameraBrush()) brush->SetPosition(at, false);
  settings_.MuseTime = museTime;
  settings_.SakeTime = sakeTime;
  settings_.WonTime = wonTime;
  settings_.TooTime = tooTime;
  settings_.RoundState = gainMode;
}

void gMenu::DrawMenu(platform::Surface& DS_Back) {
  if (!Visible) return;
  if (!BackgroundSurface || !PointerSurface)
    platform::Raise(platform::kErrObjectNotSet, "The menu is not loaded");
  const platform::Surface::Rect whole = GetRect(0, 0, screen_.Width, screen_.Height);
  Check(DS_Back.Blt(whole, *BackgroundSurface, whole), "background");
  // The buttons stand at fixed pixels: on a screen too small for one, and for the pointer near the
  // right or bottom edge, the part that is on the screen is drawn instead of the copy failing and
  // taking the rest of the menu with it.
  for (size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonRect& r = kButtons[i];
    const platform::Surface& image = Under(i) ? *HoverImages[i] : *NormalImages[i];
    Check(DS_Back.BltClip(r.X, r.Y, image, GetRect(0, 0, r.Width, r.Height),
                          platform::Surface::kSrcColorKey | platform::Surface::kWait),
          "button");
  }
  Check(DS_Back.BltClip(ScreenX, ScreenY, *PointerSurface, PointerRect,
                        platform::Surface::kSrcColorKey | platform::Surface::kWait),
        "pointer");
}

void gMenu::MouseClick() {
  if (!Visible) return;
  // Every button is tried; the rectangles do not overlap, so at most one acts.
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (!Under(i)) continue;
    switch (static_cast<Button>(i + 1)) {
      case kPlay:
        if (sound_) {
          sound_->StopWave(RolloutSound);
          sound_->PlayWave(RolloutSound);
        }
        Visible = false;
        break;
      case kExit:
        platform::RequestQuit();
        break;
      case kEasy:
      case kHard: {
        const bool easy = static_cast<Button>(i + 1) == kEasy;
        settings_.BoxSize = easy ? kEasyBoxSize : kHardBoxSize;
        if (db_) db_->dbQuery("UPDATE Settings SET BoxSize=? WHERE ID=1;", {settings_.BoxSize});
        Visible = false;
        hud_.FadeMessage(easy ? "The field size has been set to easy, (smaller)."
                              : "The field size has been set to hard, (insane).");
        break;
      }
      case kNone:
        break;
    }
  }
}

}  // namespace overlay
