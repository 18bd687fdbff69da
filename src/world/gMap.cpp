// The world container: creation, the ordered load and unload, face sync and mesh saving.
#include "world/gMap.h"

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/system/LargeMemory.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/DataNames.h"
#include "world/SessionLinks.h"
#include "world/UnloadInOrder.h"
#include "world/WorldContext.h"
#include "world/gBrush.h"
#include "world/gFace.h"
#include "world/gLight.h"
#include "world/gMesh.h"
#include "world/gMotion.h"
#include "world/gTexture.h"
#include "world/modVisualCache.h"

namespace world {

// Builds the map frame under the context's FR_Scene and hangs one mesh builder on it for the whole
// world. The camera brush is made here and never enters brushes_, so Brush() cannot return it, and
// both the load and the unload handle it in steps of their own.
gMap::gMap(const WorldContext& context) : WorldBase(context) {
  FR_Map = scene::Frame::Create(Context().FR_Scene);
  FR_Map->SetZbufferMode(0);  // from the parent
  mesh_ = scene::MeshBuilder::Create();
  mesh_->SetQuality(scene::kQualityGouraud);
  mesh_->SetPerspective(true);
  FR_Map->AddVisual(mesh_);
  cameraBrush_ = std::make_shared<gBrush>(this);
  cameraBrush_->Motion->Moveable = true;
  cameraBrush_->Motion->OnGround = true;
  cameraBrush_->Motion->SetGravityEffected(true);
  cameraBrush_->CameraView = true;
  cameraBrush_->MapBrush = false;
  loaded_ = false;
}

// Works whether or not UnloadObject ran. The camera brush goes first, while FR_Map still exists to
// detach it from, and the frame leaves its parent last. Clearing the collections drops only the
// world's handles: an object that a caller still holds lives on.
gMap::~gMap() {
  if (cameraBrush_) cameraBrush_->UnloadObject(FR_Map);
  cameraBrush_.reset();
  // The objects still in the collections must not reach back into a world being destroyed.
  faces_.clear();
  brushes_.clear();
  lights_.clear();
  meshes_.clear();
  FR_Map->DeleteVisual(mesh_);
  mesh_.reset();
  if (auto parent = FR_Map->GetParent()) parent->DeleteChild(FR_Map);
  FR_Map.reset();
}

std::shared_ptr<gBrush> gMap::CreateBrush() {
  brushes_.push_back(std::make_shared<gBrush>(this));
  return brushes_.back();
}

std::shared_ptr<gLight> gMap::CreateLight() {
  lights_.push_back(std::make_shared<gLight>());
  return lights_.back();
}

std::shared_ptr<gMesh> gMap::CreateMesh() {
  meshes_.push_back(std::make_shared<gMesh>());
  return meshes_.back();
}

void gMap::ReserveFaces(size_t faces, size_t vertices) {
  ReserveVertices(vertices);
  // The request counts from the faces already present: with 100 faces, asking for 50 needs a
  // capacity of 150. When an earlier, larger reservation already covers that, the array is neither
  // moved nor advised again.
  if (faces_.capacity() < faces_.size() + faces) {
    faces_.reserve(faces_.size() + faces);
    platform::PreferLargePages(faces_.data(), faces_.capacity() * sizeof(faces_[0]));
  }
}

std::shared_ptr<gFace> gMap::CreateFace() { return CreateFace(NewTexture()); }

std::shared_ptr<gFace> gMap::CreateFace(std::shared_ptr<gTexture> texture) {
  auto f = NewFace(std::move(texture));
  f->MapFace = true;
  faces_.push_back(f);
  return f;
}

std::shared_ptr<gBrush> gMap::Brush(int32_t Index) const {
  // Index 1 is brushes_[0], so with three brushes 0 and 4 both raise, and an empty world raises
  // for every index. The test comes before the cast, which would turn a negative index into a huge
  // one.
  if (Index < 1 || Index > static_cast<int32_t>(brushes_.size()))
    platform::Raise(platform::kErrSubscript);
  return brushes_[static_cast<size_t>(Index - 1)];
}

void gMap::LoadObject() {
  mesh_->ReserveFlat(faces_.size(), 0);
  for (const auto& f : faces_) f->LoadObject(FR_Map);
  for (const auto& b : brushes_) b->LoadObject(FR_Map);
  for (const auto& l : lights_) l->LoadObject(FR_Map);
  for (const auto& m : meshes_) LoadMesh(*m);
  // Player is set before the brush loads, while the player's own load waits until the brush can
  // give its frame. NewPlayer may return null, which the later test allows for.
  cameraBrush_->Player = Links().NewPlayer();
  cameraBrush_->LoadObject(FR_Map);
  Links().CameraLoad(cameraBrush_->Direct3DFrame());
  if (cameraBrush_->Player) cameraBrush_->Player->LoadObject(cameraBrush_->Direct3DFrame());
  mesh_->Optimize();
  Links().SetCameraEnabled(true);
  // Set only after every load step has succeeded. If one throws, Tick keeps doing nothing, and
  // what was already loaded stays until UnloadObject.
  loaded_ = true;
  // The call is a toggle, so without the test it would open a hidden console.
  if (Links().ConsoleVisible()) Links().ToggleConsole();
}

void gMap::UnloadObject() {
  Links().SetCameraEnabled(false);
  // Cleared before anything is taken apart, so Tick no longer advances the camera brush from here
  // on.
  loaded_ = false;
  // This copy keeps the frame alive for the player and the camera, which both detach from it
  // before the brush itself unloads.
  const std::shared_ptr<scene::Frame> brushFrame = cameraBrush_->Direct3DFrame();
  if (cameraBrush_->Player) cameraBrush_->Player->UnloadObject(brushFrame);
  Links().CameraUnload(brushFrame);
  cameraBrush_->UnloadObject(FR_Map);
  cameraBrush_->Player.reset();
  UnloadInOrder(faces_, FR_Map);
  UnloadInOrder(brushes_, FR_Map);
  UnloadInOrder(lights_, FR_Map);
  UnloadInOrder(meshes_, FR_Map);
  // The emptied faces' blocks go with the last handle to them.
  DropStores();
}

void gMap::Tick() {
  if (loaded_) cameraBrush_->AdvanceBrush();
}

void gMap::ShowAllFaces() {
  for (const auto& b : brushes_) {
    for (const auto& f : b->Faces) {
      if (f->Visible) {
        f->InitializeDraw();
      } else {
        f->TerminateDraw();
      }
    }
  }
}

void gMap::SaveMesh(const std::string& FileName) {
  // The bare name is tested before it becomes part of a path, so a refused name writes nothing.
  if (!DataNames::StaysUnderData(FileName)) platform::Raise(platform::kErrPathAccess);
  mesh_->Save(Context().DataPath + "\\Objects\\Worlds\\" + FileName + ".x");
}

void gMap::LoadMesh(gMesh& Mesh) {
  // Meshes that name the same file share one cached model, while gMesh::LoadObject gives each its
  // own frame, position and rotation.
  Mesh.LoadObject(modVisualCache::GetVisual(Context(), Mesh), FR_Map);
}

}  // namespace world
