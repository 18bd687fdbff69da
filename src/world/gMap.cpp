// The world container: creation, the ordered load and unload, face sync and mesh saving.
#include "world/gMap.h"

#include <algorithm>
#include <unordered_map>

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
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

namespace world {

namespace {
// Objects made in blocks of many that never move, so a handle may point into a block.
// Each new block is as big as all before it together (up to a limit), so a million faces take
// a few dozen blocks; the unused end of the last one is address space, not memory.
template <class T>
class Blocks {
 public:
  template <class... Args>
  T& Make(Args&&... args) {
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
      const size_t room = std::clamp(made_, kFirstBlock, kLargestBlock);
      blocks_.emplace_back();
      blocks_.back().reserve(room);
      platform::PreferLargePages(blocks_.back().data(), room * sizeof(T));
    }
    ++made_;
    return blocks_.back().emplace_back(std::forward<Args>(args)...);
  }

 private:
  static constexpr size_t kFirstBlock = 4096, kLargestBlock = size_t{1} << 20;
  std::vector<std::vector<T>> blocks_;
  size_t made_ = 0;
};
}  // namespace

// The faces of this world and their vertices. A face handle shares the ownership of the whole
// store, so a face kept after its world is gone stays readable.
struct gMap::FaceStore {
  FaceGeometry geometry;
  Blocks<gFace> faces;
};

// Texture objects apart from the faces that point at them: the faces' store holds handles to
// this one, never the other way round.
struct gMap::TextureStore {
  Blocks<gTexture> textures;
};

gMap::gMap(const WorldContext& context) : context_(std::make_unique<WorldContext>(context)) {
  SessionLinks* links = context.Links;
  if (!links) {
    ownLinks_ = std::make_unique<SessionLinks>();
    links = ownLinks_.get();
  }
  links_ = links;
  FR_Map = rm::Frame::Create(context_->FR_Scene);
  FR_Map->SetZbufferMode(0);  // from the parent
  mapMeshBuilder_ = rm::MeshBuilder::Create();
  mapMeshBuilder_->SetQuality(rm::kQualityGouraud);
  mapMeshBuilder_->SetPerspective(true);
  FR_Map->AddVisual(mapMeshBuilder_);
  cameraBrush_ = std::make_shared<gBrush>(this);
  cameraBrush_->Motion->Moveable = true;
  cameraBrush_->Motion->OnGround = true;
  cameraBrush_->Motion->SetGravityEffected(true);
  cameraBrush_->CameraView = true;
  cameraBrush_->MapBrush = false;
  loaded_ = false;
}

gMap::~gMap() {
  if (cameraBrush_) cameraBrush_->UnloadObject(FR_Map);
  cameraBrush_.reset();
  // The objects still in the collections must not reach back into a world being destroyed.
  faces_.clear();
  brushes_.clear();
  lights_.clear();
  meshes_.clear();
  FR_Map->DeleteVisual(mapMeshBuilder_);
  mapMeshBuilder_.reset();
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

std::shared_ptr<gTexture> gMap::NewTexture() {
  if (!textureStore_) textureStore_ = std::make_shared<TextureStore>();
  return std::shared_ptr<gTexture>(textureStore_, &textureStore_->textures.Make());
}

std::shared_ptr<gFace> gMap::NewFace() { return NewFace(NewTexture()); }

std::shared_ptr<gFace> gMap::NewFace(std::shared_ptr<gTexture> texture) {
  if (!faceStore_) faceStore_ = std::make_shared<FaceStore>();
  return std::shared_ptr<gFace>(
      faceStore_, &faceStore_->faces.Make(this, &faceStore_->geometry, std::move(texture)));
}

void gMap::ReserveFaces(size_t faces, size_t vertices) {
  if (!faceStore_) faceStore_ = std::make_shared<FaceStore>();
  auto& points = faceStore_->geometry.points;
  if (points.capacity() < points.size() + vertices) {
    points.reserve(points.size() + vertices);
    platform::PreferLargePages(points.data(), points.capacity() * sizeof(points[0]));
  }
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

void gMap::AddPoly(const std::shared_ptr<rm::Face>& FE_Poly) { mapMeshBuilder_->AddFace(FE_Poly); }

void gMap::DeletePoly(const std::shared_ptr<rm::Face>& FE_Poly) {
  mapMeshBuilder_->DeleteFace(FE_Poly);
}

void gMap::ShareVertices() {
  // The map mesh reads the faces' vertices where they are instead of holding a copy.
  if (faceStore_ && mapMeshBuilder_->Flat().sharedPoints.get() != &faceStore_->geometry.points)
    mapMeshBuilder_->ShareFlatPoints(std::shared_ptr<const std::vector<rm::MeshBuilder::FlatPoint>>(
        faceStore_, &faceStore_->geometry.points));
}

uint32_t gMap::AddFlatPoly(const rm::MeshBuilder::FlatPoint* points, int count,
                           const std::shared_ptr<rm::Texture>& texture,
                           const std::shared_ptr<rm::Material>& material) {
  ShareVertices();
  return mapMeshBuilder_->AddFlatFace(points, count, texture, material);
}

void gMap::DeleteFlatPoly(uint32_t handle) { mapMeshBuilder_->DeleteFlatFace(handle); }

std::shared_ptr<gBrush> gMap::Brush(int32_t Index) const {
  if (Index < 1 || Index > static_cast<int32_t>(brushes_.size()))
    platform::Raise(platform::kErrSubscript);
  return brushes_[static_cast<size_t>(Index - 1)];
}

void gMap::LoadObject() {
  // Faces whose texture objects share one path share its cache entry: the cache is asked once
  // per path, not once per face (entries are only ever added, so the answer stays the same).
  std::unordered_map<const std::string*, std::shared_ptr<rm::Texture>> found;
  mapMeshBuilder_->ReserveFlat(faces_.size(), 0);
  for (const auto& f : faces_) {
    const std::string* path = f->Texture ? &f->Texture->FileName() : nullptr;
    auto it = path ? found.find(path) : found.end();
    if (it != found.end()) {
      f->LoadObject(it->second);
    } else {
      f->LoadObject(FR_Map);
      if (path) found.emplace(path, f->Texture->Direct3DTexture);
    }
  }
  for (const auto& b : brushes_) b->LoadObject(FR_Map);
  for (const auto& l : lights_) l->LoadObject(FR_Map);
  for (const auto& m : meshes_) m->LoadObject(*context_, FR_Map);
  cameraBrush_->Player = links_->NewPlayer();
  cameraBrush_->LoadObject(FR_Map);
  links_->CameraLoad(cameraBrush_->Direct3DFrame());
  if (cameraBrush_->Player) cameraBrush_->Player->LoadObject(cameraBrush_->Direct3DFrame());
  mapMeshBuilder_->Optimize();
  links_->SetCameraEnabled(true);
  loaded_ = true;
  if (links_->ConsoleVisible()) links_->ToggleConsole();
}

void gMap::UnloadObject() {
  links_->SetCameraEnabled(false);
  loaded_ = false;
  const std::shared_ptr<rm::Frame> brushFrame = cameraBrush_->Direct3DFrame();
  if (cameraBrush_->Player) cameraBrush_->Player->UnloadObject(brushFrame);
  links_->CameraUnload(brushFrame);
  cameraBrush_->UnloadObject(FR_Map);
  cameraBrush_->Player.reset();
  UnloadInOrder(faces_, FR_Map);
  UnloadInOrder(brushes_, FR_Map);
  UnloadInOrder(lights_, FR_Map);
  UnloadInOrder(meshes_, FR_Map);
  // The emptied faces' blocks go with the last handle to them.
  faceStore_.reset();
  textureStore_.reset();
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
  if (!DataNames::StaysUnderData(FileName)) platform::Raise(platform::kErrPathAccess);
  mapMeshBuilder_->Save(context_->DataPath + "\\Objects\\Worlds\\" + FileName + ".x");
}

void gMap::LoadMesh(gMesh& Mesh) { Mesh.LoadObject(*context_, FR_Map); }

}  // namespace world
