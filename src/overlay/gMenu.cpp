// The menu: drawing, hit testing, the buttons' actions and the saved round state.
#include "overlay/gMenu.h"

#include "overlay/ScreenImage.h"
#include "overlay/gHud.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "sound/gSound.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace overlay {

namespace {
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

gMenu::gMenu(const OverlayScreen& screen, store::SettingsStore& settings, world::gMap& map,
             gHud& hud, int16_t& screenX, int16_t& screenY, std::function<void()> quit)
    : screen_(screen),
      settings_(settings.Record),
      store_(settings),
      map_(map),
      hud_(hud),
      quit_(std::move(quit)),
      ScreenX(screenX),
      ScreenY(screenY) {}

gMenu::~gMenu() = default;

namespace {
std::string ScreenPicture(const std::string& dataPath, const std::string& name) {
  return dataPath + "\\textures\\Screen\\" + name;
}
}  // namespace

std::vector<std::string> gMenu::PictureFiles(const std::string& dataPath) {
  std::vector<std::string> files{ScreenPicture(dataPath, "mouse.bmp"),
                                 ScreenPicture(dataPath, "bgwhite.bmp")};
  for (const ButtonFiles& b : kButtonFiles) {
    files.push_back(ScreenPicture(dataPath, b.normal));
    files.push_back(ScreenPicture(dataPath, b.hover));
  }
  return files;
}

void gMenu::LoadObject(const std::string& dataPath, sound::gSound& sound,
                       platform::PicturesAhead* ahead) {
  auto load = [&](const char* name, int w, int h) {
    return LoadScreenImage(ScreenPicture(dataPath, name), w, h, ahead);
  };
  PointerRect = GetRect(0, 0, 11, 19);
  PointerSurface = load("mouse.bmp", PointerRect.Right, PointerRect.Bottom);
  BackgroundSurface = load("bgwhite.bmp", screen_.Width, screen_.Height);
  for (size_t i = 0; i < kButtons.size(); ++i) {
    NormalImages[i] = load(kButtonFiles[i].normal, kButtons[i].Width, kButtons[i].Height);
    HoverImages[i] = load(kButtonFiles[i].hover, kButtons[i].Width, kButtons[i].Height);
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

bool gMenu::TakePlace() {
  // A camera brush that never got its frame (no map, a failed load) has no place: the stored one
  // stays rather than being overwritten with the origin.
  const auto& brush = map_.CameraBrush();
  if (!brush || !brush->Direct3DFrame()) return false;
  world::Vector v{};
  brush->GetPosition(v, false);
  settings_.LocX = v.x;
  settings_.LocY = v.y;
  settings_.LocZ = v.z;
  return true;
}

void gMenu::EtchStone() { store_.SaveRound(TakePlace()); }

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
  store::SavedRound saved;
  // Unread (no database, held past one short try, no record): the values in hand stay.
  if (!store_.ReadSavedRound(saved)) return;
  if (const auto& brush = map_.CameraBrush(); brush && saved.Place) {
    const auto& p = *saved.Place;
    brush->SetPosition(
        {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])}, false);
  }
  settings_.Round = saved.Round;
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
        quit_();
        break;
      case kEasy:
      case kHard: {
        const bool easy = static_cast<Button>(i + 1) == kEasy;
        settings_.BoxSize = easy ? kEasyBoxSize : kHardBoxSize;
        store_.SaveBoxSize();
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
