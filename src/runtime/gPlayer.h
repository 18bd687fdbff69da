// The player's craft seen in the chase view: two flat flippers on the camera brush, and its sounds.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "world/PlayerBody.h"

namespace scene {
class Face;
class Frame;
class MeshBuilder;
}  // namespace scene
namespace sound {
class gSound;
}

namespace runtime {

// Life: made with the defaults below by the world for each load of the map -> LoadObject (the
// model in rest pose, the four sounds) -> driven each frame by the controls -> UnloadObject.
// The flipper operations are level-driven: they compare Press with the stored state and act only
// on a change. Nothing here moves the camera brush; only the model's own frames turn.
class gPlayer : public world::PlayerBody {
 public:
  // The angle unit of the model: degrees x kPi / 180, with this value of pi.
  static constexpr float kPi = 3.1416f;
  static constexpr float kFlipDegrees = 20;
  static constexpr float kSmackDegrees = 50;
  static constexpr int32_t kTurnStep = 13;  // half degrees a frame

  // Each flipper is four quadrilaterals in the z = 0 plane of its frame, x and y per vertex, each
  // added a second time reversed so it shows from both sides. The left flipper's eight faces in
  // the order they are added; the right flipper's are these with x negated, vertex order kept.
  using Quad = std::array<std::array<float, 2>, 4>;
  static constexpr std::array<Quad, 8> kLeftFaces{{
      {{{-5, 0}, {-10, 0}, {-10, 5}, {-5, 5}}},        // hub
      {{{-12, 5}, {-12, 18}, {-8, 18}, {-8, 5}}},      // post
      {{{-10, 18}, {-60, 18}, {-60, 22}, {-10, 22}}},  // arm
      {{{-60, 28}, {-60, 16}, {-62, 16}, {-62, 28}}},  // end bar
      {{{-62, 28}, {-62, 16}, {-60, 16}, {-60, 28}}},
      {{{-10, 22}, {-60, 22}, {-60, 18}, {-10, 18}}},
      {{{-8, 5}, {-8, 18}, {-12, 18}, {-12, 5}}},
      {{{-5, 5}, {-10, 5}, {-10, 0}, {-5, 0}}},
  }};

  // `sound` plays the craft's effects; `dataPath` is the Data folder they are read from. Both
  // must outlive the craft.
  gPlayer(sound::gSound& sound, std::string dataPath);
  ~gPlayer() override;
  gPlayer(const gPlayer&) = delete;
  gPlayer& operator=(const gPlayer&) = delete;

  bool LDown = false;
  bool RDown = false;
  bool Smack = false;        // both flippers swung ("Act Tough")
  bool PlayToggle = false;   // the turning sound was started for the current turn
  int32_t PlayerSound1 = 0;  // flipper: \sounds\bang.wav
  int32_t PlayerSound2 = 0;  // turning: \sounds\juice.wav
  int32_t PlayerSound3 = 0;  // Act Tough: \sounds\smack.wav
  int32_t PlayerSound4 = 0;  // landing, played by the camera: \sounds\boom.wav
  std::string PlayerName;    // nothing reads it
  float ScaleX = 1, ScaleY = 1, ScaleZ = 1;
  float ModelOffsetX = 0, ModelOffsetY = 0;  // kept, not used by the model
  float ModelOffsetZ = 0;
  // Where the camera's mount sits on the camera brush.
  float CameraOffsetX = 0, CameraOffsetY = 0, CameraOffsetZ = 0;

  // Builds the model under `FR_Map` (the camera brush's frame) in rest pose, then loads the four
  // sounds. A missing sound file raises to the caller (the world's load) with its name.
  void LoadObject(const std::shared_ptr<scene::Frame>& FR_Map) override;
  // Takes the model off `FR_Map`. The flags and the sound numbers stay.
  void UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map) override;

  // Spin the whole model half a degree per unit about its vertical axis, every call; the turning
  // sound starts once per continuous turn (RotateStop ends a turn).
  void RotateLeft() { RotateBy(-kTurnStep); }
  void RotateRight() { RotateBy(kTurnStep); }
  void RotateStop() { RotateBy(0); }
  // A main button held (true) or not. Ignored during Act Tough.
  void FlapLeft(bool Press);
  void FlapRight(bool Press);
  // The third button: both flippers about the vertical axis. Ignored while a flipper is pressed.
  void FlapLock(bool Press);

  // The landing sound (the camera plays it).
  void PlayLanding();

  // The model's frames and meshes (empty before LoadObject and after UnloadObject).
  const std::shared_ptr<scene::Frame>& RootFrame() const { return RootFrame_; }
  const std::shared_ptr<scene::Frame>& LeftFlipperFrame() const { return LeftFlipperFrame_; }
  const std::shared_ptr<scene::Frame>& RightFlipperFrame() const { return RightFlipperFrame_; }
  const std::shared_ptr<scene::MeshBuilder>& LeftFlipperMesh() const { return LeftFlipperMesh_; }
  const std::shared_ptr<scene::MeshBuilder>& RightFlipperMesh() const { return RightFlipperMesh_; }

  static float Radians(float degrees) { return degrees * kPi / 180; }

 private:
  using Faces = std::array<std::shared_ptr<scene::Face>, 8>;
  void RotateBy(int32_t step);
  void Flap(bool Press, bool& down, scene::Frame& frame, float pressedDegrees);
  std::shared_ptr<scene::Frame> LoadFlipper(float x, std::shared_ptr<scene::MeshBuilder>& mesh,
                                            Faces& faces, float mirror);
  void UnloadFlipper(std::shared_ptr<scene::Frame>& frame,
                     std::shared_ptr<scene::MeshBuilder>& mesh, Faces& faces);

  sound::gSound& sound_;
  std::string dataPath_;
  std::shared_ptr<scene::Frame> RootFrame_;
  std::shared_ptr<scene::Frame> RightFlipperFrame_;
  std::shared_ptr<scene::MeshBuilder> RightFlipperMesh_;
  std::shared_ptr<scene::Frame> LeftFlipperFrame_;
  std::shared_ptr<scene::MeshBuilder> LeftFlipperMesh_;
  Faces LeftFlipperFaces;
  Faces RightFlipperFaces;
};

}  // namespace runtime
