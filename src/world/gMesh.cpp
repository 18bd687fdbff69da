// Placing a cached model in its own frame under the world.
#include "world/gMesh.h"

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"

namespace world {

void gMesh::LoadObject(const std::shared_ptr<scene::Visual>& model,
                       const std::shared_ptr<scene::Frame>& FR_Map) {
  MeshFrame = scene::Frame::Create(FR_Map);
  MeshFrame->SetPosition(MeshFrame->GetScene().get(), X, Y, z);
  MeshBuilder = std::dynamic_pointer_cast<scene::MeshBuilder>(model);
  MeshFrame->AddVisual(MeshBuilder);
  MeshFrame->SetZbufferMode(1);
  MeshFrame->SetTraversalOptions(scene::Frame::kRender | scene::Frame::kPick);
  // The game's own pi, so turns match the maps made for it.
  constexpr float kDegree = 3.1416f / 180.0f;
  const auto before = scene::Combine::Before;
  if (RotateX != 0) {
    MeshFrame->AddRotation(before, 1, 0, 0, RotateX * kDegree);
  } else if (RotateY != 0) {
    MeshFrame->AddRotation(before, 0, 1, 0, RotateY * kDegree);
  } else if (RotateZ != 0) {
    MeshFrame->AddRotation(before, 0, 0, 1, RotateZ * kDegree);
  }
}

void gMesh::UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  if (MeshFrame && MeshBuilder) MeshFrame->DeleteVisual(MeshBuilder);
  MeshBuilder.reset();
  if (FR_Map && MeshFrame) FR_Map->DeleteChild(MeshFrame);
  MeshFrame.reset();
}

}  // namespace world
