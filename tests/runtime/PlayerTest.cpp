// The craft: its two both-sided flippers, their swings and the Act Tough lock, the spin, the
// sounds.
#include "runtime/gPlayer.h"

#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>

#include "CraftFixture.h"
#include "platform/scene/Face.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"

namespace {

using runtime::gPlayer;

class Player : public testfix::CraftFixture {
 protected:
  void SetUp() override {
    CraftFixture::SetUp();
    player->LoadObject(brush->Direct3DFrame());
  }
  // The frame's forward and up directions relative to the model's root.
  static std::pair<scene::Vector, scene::Vector> Pose(const scene::Frame& frame,
                                                      const scene::Frame& root) {
    scene::Vector dir, up;
    frame.GetOrientation(&root, dir, up);
    return {dir, up};
  }
  static void ExpectNear(scene::Vector a, scene::Vector b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
  void ExpectLevel(const std::shared_ptr<scene::Frame>& flipper) {
    auto [dir, up] = Pose(*flipper, *player->RootFrame());
    ExpectNear(dir, {0, 0, 1});
    ExpectNear(up, {0, 1, 0});
  }
};

std::vector<scene::Vector> Vertices(const scene::Face& f) {
  std::vector<scene::Vector> v;
  for (int i = 0; i < f.GetVertexCount(); ++i) v.push_back(f.GetVertex(i));
  return v;
}

TEST_F(Player, TwoFlippersOfEightFacesEachSeenFromBothSides) {
  ASSERT_TRUE(player->RootFrame());
  EXPECT_EQ(player->RootFrame()->GetParent(), brush->Direct3DFrame());
  struct Side {
    const char* name;
    std::shared_ptr<scene::Frame> frame;
    std::shared_ptr<scene::MeshBuilder> mesh;
    float x;
  };
  for (const Side& s :
       {Side{"left", player->LeftFlipperFrame(), player->LeftFlipperMesh(), -1},
        Side{"right", player->RightFlipperFrame(), player->RightFlipperMesh(), 1}}) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.frame->GetParent(), player->RootFrame());
    EXPECT_EQ(s.frame->GetPosition(player->RootFrame().get()), (scene::Vector{s.x, 10, 0}));
    EXPECT_EQ(s.frame->GetZbufferMode(), 1);
    EXPECT_EQ(s.frame->GetTraversalOptions(), 3);
    ASSERT_EQ(s.frame->GetVisualCount(), 1);
    EXPECT_EQ(s.frame->GetVisual(0), s.mesh);
    EXPECT_EQ(s.mesh->GetQuality(), 137);
    ASSERT_EQ(s.mesh->GetFaceCount(), 8);
    for (int i = 0; i < 4; ++i) {
      // Face 8 - i is face i + 1 with its vertices reversed: the back side of the same quad.
      auto front = Vertices(*s.mesh->GetFace(i));
      auto back = Vertices(*s.mesh->GetFace(7 - i));
      ASSERT_EQ(front.size(), 4u);
      EXPECT_EQ(front, std::vector<scene::Vector>(back.rbegin(), back.rend())) << "quad " << i;
      scene::Vector n = s.mesh->GetFace(i)->GetNormal(), m = s.mesh->GetFace(7 - i)->GetNormal();
      EXPECT_NEAR(n.z, -m.z, 1e-6);
      EXPECT_NEAR(std::fabs(n.z), 1, 1e-6);  // flat in the z = 0 plane
    }
  }
  // The hub and the post of each side, as drawn; the right side mirrors x in the same order.
  using V = std::vector<scene::Vector>;
  EXPECT_EQ(Vertices(*player->LeftFlipperMesh()->GetFace(0)),
            (V{{-5, 0, 0}, {-10, 0, 0}, {-10, 5, 0}, {-5, 5, 0}}));
  EXPECT_EQ(Vertices(*player->RightFlipperMesh()->GetFace(0)),
            (V{{5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}}));
  EXPECT_EQ(Vertices(*player->RightFlipperMesh()->GetFace(1)),
            (V{{12, 5, 0}, {12, 18, 0}, {8, 18, 0}, {8, 5, 0}}));
  EXPECT_EQ(Vertices(*player->LeftFlipperMesh()->GetFace(2)),
            (V{{-10, 18, 0}, {-60, 18, 0}, {-60, 22, 0}, {-10, 22, 0}}));
  // The four sounds, numbered in load order.
  EXPECT_EQ(player->PlayerSound1, 1);
  EXPECT_EQ(player->PlayerSound4, 4);
}

TEST_F(Player, ScaleAndModelOffsetShapeTheFlipperFrames) {
  player->UnloadObject(brush->Direct3DFrame());
  player->ScaleX = 2;
  player->ModelOffsetZ = 30;
  player->LoadObject(brush->Direct3DFrame());
  EXPECT_EQ(player->LeftFlipperFrame()->GetPosition(player->RootFrame().get()),
            (scene::Vector{-1, 10, 30}));
  // The scale stretches the flipper as it hangs at rest: a vertex 10 along x, turned 20 degrees,
  // then doubled along x.
  glm::vec4 p = player->RightFlipperFrame()->GetLocalMatrix() * glm::vec4(10, 0, 0, 0);
  EXPECT_NEAR(std::fabs(p.x), 20 * std::cos(gPlayer::Radians(20)), 1e-4);
  EXPECT_NEAR(std::fabs(p.y), 10 * std::sin(gPlayer::Radians(20)), 1e-4);
}

TEST_F(Player, AMainButtonBringsItsFlipperLevelAndTheReleaseBackToRest) {
  auto restLeft = Pose(*player->LeftFlipperFrame(), *player->RootFrame());
  auto restRight = Pose(*player->RightFlipperFrame(), *player->RootFrame());
  // At rest each flipper hangs 20 degrees towards the middle: mirror images of each other.
  const float tilt = std::sin(gPlayer::Radians(20));
  EXPECT_NEAR(std::fabs(restLeft.second.x), tilt, 1e-4);
  EXPECT_NEAR(restLeft.second.x, -restRight.second.x, 1e-6);

  player->FlapLeft(true);
  EXPECT_TRUE(player->LDown);
  ExpectLevel(player->LeftFlipperFrame());
  EXPECT_TRUE(TakePlaying(player->PlayerSound1));
  player->FlapLeft(true);  // held: no change, no sound
  EXPECT_FALSE(TakePlaying(player->PlayerSound1));
  player->FlapRight(true);
  ExpectLevel(player->RightFlipperFrame());
  EXPECT_TRUE(TakePlaying(player->PlayerSound1));

  player->FlapLock(true);  // a flipper is pressed: no Act Tough
  EXPECT_FALSE(player->Smack);
  EXPECT_FALSE(TakePlaying(player->PlayerSound3));

  player->FlapLeft(false);
  player->FlapRight(false);
  EXPECT_FALSE(player->LDown || player->RDown);
  EXPECT_FALSE(TakePlaying(player->PlayerSound1));  // no sound on release
  auto backLeft = Pose(*player->LeftFlipperFrame(), *player->RootFrame());
  ExpectNear(backLeft.first, restLeft.first);
  ExpectNear(backLeft.second, restLeft.second);
}

TEST_F(Player, ActToughSwingsBothFlippersAndLocksTheMainButtons) {
  player->FlapLock(true);
  EXPECT_TRUE(player->Smack);
  EXPECT_TRUE(sound->Wave(player->PlayerSound3)->IsPlaying());
  // Both swung 50 degrees about their own vertical (tilted 20 degrees at rest), in opposite
  // directions.
  auto left = Pose(*player->LeftFlipperFrame(), *player->RootFrame());
  auto right = Pose(*player->RightFlipperFrame(), *player->RootFrame());
  const float swing = std::sin(gPlayer::Radians(50)) * std::cos(gPlayer::Radians(20));
  EXPECT_NEAR(std::fabs(left.first.x), swing, 1e-3);
  EXPECT_NEAR(left.first.x, -right.first.x, 1e-5);

  player->FlapLeft(true);  // ignored during Act Tough, and so is its release
  EXPECT_FALSE(player->LDown);
  player->FlapLeft(false);
  EXPECT_FALSE(TakePlaying(player->PlayerSound1));

  player->FlapLock(false);
  EXPECT_FALSE(player->Smack);
  EXPECT_FALSE(sound->Wave(player->PlayerSound3)->IsPlaying());  // stopped on release
  player->FlapLeft(true);
  ExpectLevel(player->LeftFlipperFrame());  // the swing was undone exactly
}

TEST_F(Player, TheSpinTurnsEveryFrameAndSoundsOncePerTurn) {
  player->RotateLeft();
  player->RotateLeft();
  scene::Vector axis;
  float angle = 0;
  player->RootFrame()->GetRotation(brush->Direct3DFrame().get(), axis, angle);
  EXPECT_NEAR(angle, 26 * gPlayer::kPi / 360, 1e-5);
  EXPECT_NEAR(std::fabs(axis.y), 1, 1e-5);
  // Two frames of turning asked for the turning sound once.
  EXPECT_TRUE(TakePlaying(player->PlayerSound2));
  player->RotateLeft();
  EXPECT_FALSE(TakePlaying(player->PlayerSound2));
  // A frame without turning ends the turn; the next turn sounds again.
  player->RotateStop();
  EXPECT_FALSE(player->PlayToggle);
  player->RotateRight();
  EXPECT_TRUE(TakePlaying(player->PlayerSound2));
  player->RootFrame()->GetRotation(brush->Direct3DFrame().get(), axis, angle);
  EXPECT_NEAR(angle, 26 * gPlayer::kPi / 360, 1e-5);  // three left, one right
}

TEST_F(Player, UnloadTakesTheModelOffAndKeepsTheFlags) {
  player->FlapLock(true);
  player->UnloadObject(brush->Direct3DFrame());
  EXPECT_EQ(brush->Direct3DFrame()->GetChildCount(), 0);
  EXPECT_FALSE(player->RootFrame());
  EXPECT_TRUE(player->Smack);
  EXPECT_EQ(player->PlayerSound3, 3);
  EXPECT_NO_THROW(player->FlapLock(false));  // nothing to turn: nothing happens
}

TEST_F(Player, AMissingSoundFileIsAnErrorThatNamesIt) {
  player->UnloadObject(brush->Direct3DFrame());
  std::filesystem::remove(dir / "Data" / "sounds" / "smack.wav");
  try {
    player->LoadObject(brush->Direct3DFrame());
    FAIL() << "a missing sound must raise";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
    EXPECT_NE(e.description.find("smack.wav"), std::string::npos) << e.description;
  }
}

}  // namespace
