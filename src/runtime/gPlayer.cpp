// The player's craft: the flipper model, its spin and swings, and its sounds.
#include "runtime/gPlayer.h"

#include "platform/scene/Face.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "sound/gSound.h"

namespace runtime {

namespace {
// Builds the craft as two mirrored flippers under one root frame, turns them as the controls ask
// and plays its sounds. No angles are stored: a press adds a rotation and the release adds its
// opposite, while LDown, RDown and Smack record which ones are applied. Flap does nothing during a
// smack and FlapLock does nothing while a flipper is down, so the two kinds of swing never mix and
// each is undone from the pose it left. LoadObject makes the frames that the turns work on, and
// UnloadObject takes them apart in reverse.
constexpr auto kBefore = scene::Combine::Before;
constexpr float kFlipperHeight = 10;
constexpr float kFlipperSide = 1;  // x of the right flipper's frame; the left one's is -1
constexpr int kZbufferOn = 1;
constexpr int kRenderAndPick = 3;
}  // namespace

gPlayer::gPlayer(sound::gSound& sound, std::string dataPath)
    : sound_(sound), dataPath_(std::move(dataPath)) {}

gPlayer::~gPlayer() = default;

std::shared_ptr<scene::Frame> gPlayer::LoadFlipper(float x,
                                                   std::shared_ptr<scene::MeshBuilder>& mesh,
                                                   Faces& faces, float mirror) {
  auto frame = scene::Frame::Create(RootFrame_);
  frame->SetPosition(RootFrame_.get(), x, kFlipperHeight, ModelOffsetZ);
  frame->SetZbufferMode(kZbufferOn);
  frame->SetTraversalOptions(kRenderAndPick);
  frame->AddScale(kBefore, ScaleX, ScaleY, ScaleZ);
  mesh = scene::MeshBuilder::Create();
  mesh->SetQuality(scene::kQualityGouraud);
  // The mesh is still empty here; LoadObject adds the faces once both flippers are made.
  frame->AddVisual(mesh);
  for (size_t i = 0; i < faces.size(); ++i) {
    faces[i] = scene::Face::Create();
    // One table of corners serves both sides: a mirror of -1 negates x, so a corner at (3, 4)
    // becomes (-3, 4) on the right flipper.
    for (const auto& v : kLeftFaces[i]) faces[i]->AddVertex(mirror * v[0], v[1], 0);
  }
  return frame;
}

void gPlayer::LoadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  RootFrame_ = scene::Frame::Create(FR_Map);
  LeftFlipperFrame_ = LoadFlipper(-kFlipperSide, LeftFlipperMesh_, LeftFlipperFaces, 1);
  RightFlipperFrame_ = LoadFlipper(kFlipperSide, RightFlipperMesh_, RightFlipperFaces, -1);
  for (const auto& f : LeftFlipperFaces) LeftFlipperMesh_->AddFace(f);
  for (const auto& f : RightFlipperFaces) RightFlipperMesh_->AddFace(f);

  // Rest pose: both flippers hang 20 degrees down towards the middle.
  LeftFlipperFrame_->AddRotation(kBefore, 0, 0, 1, Radians(-kFlipDegrees));
  // The flags have to match the new frames: one left true from an earlier load would make the next
  // release undo a swing these frames never made.
  LDown = false;
  RightFlipperFrame_->AddRotation(kBefore, 0, 0, 1, Radians(kFlipDegrees));
  RDown = false;
  Smack = false;

  PlayerSound1 = sound_.CreateWave(dataPath_ + "\\sounds\\bang.wav");
  PlayerSound2 = sound_.CreateWave(dataPath_ + "\\sounds\\juice.wav");
  PlayerSound3 = sound_.CreateWave(dataPath_ + "\\sounds\\smack.wav");
  PlayerSound4 = sound_.CreateWave(dataPath_ + "\\sounds\\boom.wav");
}

void gPlayer::UnloadFlipper(std::shared_ptr<scene::Frame>& frame,
                            std::shared_ptr<scene::MeshBuilder>& mesh, Faces& faces) {
  // The pointers are reset at the end, so a second unload finds nothing to do.
  if (mesh) {
    for (const auto& f : faces) mesh->DeleteFace(f);
    if (frame) frame->DeleteVisual(mesh);
  }
  // Needs the root still in place, which is why UnloadObject drops both flippers before it.
  if (frame && RootFrame_) RootFrame_->DeleteChild(frame);
  frame.reset();
  mesh.reset();
}

void gPlayer::UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  UnloadFlipper(LeftFlipperFrame_, LeftFlipperMesh_, LeftFlipperFaces);
  UnloadFlipper(RightFlipperFrame_, RightFlipperMesh_, RightFlipperFaces);
  if (RootFrame_ && FR_Map) FR_Map->DeleteChild(RootFrame_);
  RootFrame_.reset();
}

void gPlayer::RotateBy(int32_t step) {
  if (step == 0) {
    // Rearms the sound for the next turn.
    PlayToggle = false;
    return;
  }
  // Half a degree per step: a step of 2 gives 2 x pi / 360, one degree.
  if (RootFrame_) RootFrame_->AddRotation(kBefore, 0, 1, 0, static_cast<float>(step) * kPi / 360);
  // The sound starts once per turn. Changing direction without a zero step between does not start
  // it again.
  if (!PlayToggle) {
    PlayToggle = true;
    sound_.PlayWave(PlayerSound2);
  }
}

void gPlayer::Flap(bool Press, bool& down, scene::Frame& frame, float pressedDegrees) {
  // A button held through a smack is not lost: `down` is still false, so the first call after the
  // lock opens swings the flipper.
  if (Smack) return;
  if (Press && !down) {
    sound_.PlayWave(PlayerSound1);
    // From the rest pose of -20 degrees the left flipper's +20 brings it level; the right one
    // mirrors this with +20 and -20.
    frame.AddRotation(kBefore, 0, 0, 1, Radians(pressedDegrees));
    down = true;
  } else if (!Press && down) {
    // The same angle about the reversed axis is the exact opposite of the press, whatever the sign
    // of pressedDegrees.
    frame.AddRotation(kBefore, 0, 0, -1, Radians(pressedDegrees));
    down = false;
  }
}

void gPlayer::FlapLeft(bool Press) {
  if (LeftFlipperFrame_) Flap(Press, LDown, *LeftFlipperFrame_, kFlipDegrees);
}

void gPlayer::FlapRight(bool Press) {
  if (RightFlipperFrame_) Flap(Press, RDown, *RightFlipperFrame_, -kFlipDegrees);
}

void gPlayer::FlapLock(bool Press) {
  if (LDown || RDown || !LeftFlipperFrame_ || !RightFlipperFrame_) return;
  if (Press && !Smack) {
    sound_.PlayWave(PlayerSound3);
    // Opposite signs turn the two flippers as mirror images; the release below swaps them to
    // return to rest.
    LeftFlipperFrame_->AddRotation(kBefore, 0, 1, 0, Radians(kSmackDegrees));
    RightFlipperFrame_->AddRotation(kBefore, 0, 1, 0, Radians(-kSmackDegrees));
    Smack = true;
  } else if (!Press && Smack) {
    sound_.StopWave(PlayerSound3);
    LeftFlipperFrame_->AddRotation(kBefore, 0, 1, 0, Radians(-kSmackDegrees));
    RightFlipperFrame_->AddRotation(kBefore, 0, 1, 0, Radians(kSmackDegrees));
    Smack = false;
  }
}

// The camera calls this when a fall ends, as it is the one that tracks the height.
void gPlayer::PlayLanding() { sound_.PlayWave(PlayerSound4); }

}  // namespace runtime
