// Face vertices, drawing into a mesh and the texture lookup at load.
#include "world/gFace.h"

#include "platform/RuntimeError.h"
#include "platform/rm/Face.h"
#include "world/gBrush.h"
#include "world/gMap.h"
#include "world/gTexture.h"
#include "world/modVisualCache.h"

namespace world {

gFace::gFace(gMap* world) : Texture(std::make_shared<gTexture>()), world_(world) {}

gFace::~gFace() = default;

void gFace::AddVertex(float X, float Y, float z, float u, float v) {
  VertexRecord r;
  r.x = X;
  r.y = Y;
  r.z = z;
  vertices_.push_back(r);
  texCoords_.emplace_back(u, v);
}

VertexRecord gFace::Vertex(int32_t Index) const {
  if (Index < 0 || Index >= VertexCount()) platform::Raise(platform::kErrSubscript);
  return vertices_[static_cast<size_t>(Index)];
}

void gFace::SetVertex(int32_t Index, const VertexRecord& record) {
  if (Index < 0 || Index >= VertexCount()) platform::Raise(platform::kErrSubscript);
  vertices_[static_cast<size_t>(Index)] = record;
}

void gFace::TexCoord(int32_t Index, float& u, float& v) const {
  if (Index < 0 || Index >= VertexCount()) platform::Raise(platform::kErrSubscript);
  u = texCoords_[static_cast<size_t>(Index)].first;
  v = texCoords_[static_cast<size_t>(Index)].second;
}

void gFace::LoadObject(const std::shared_ptr<rm::Frame>&) {
  if (!Texture || !world_) platform::Raise(platform::kErrObjectNotSet);
  Texture->Direct3DTexture = std::dynamic_pointer_cast<rm::Texture>(
      modVisualCache::GetVisual(world_->Context(), *Texture));
  InitializeDraw();
  Visible = true;
}

void gFace::InitializeDraw() {
  if (drawn_) return;
  if (!Texture || (MapFace ? !world_ : !myParent)) platform::Raise(platform::kErrObjectNotSet);
  drawFace_ = rm::Face::Create();
  for (size_t i = 0; i < vertices_.size(); ++i) {
    drawFace_->AddVertex(vertices_[i].x, vertices_[i].y, vertices_[i].z);
    drawFace_->SetTextureCoordinates(static_cast<int>(i), texCoords_[i].first,
                                     texCoords_[i].second);
  }
  drawFace_->SetTexture(Texture->Direct3DTexture);
  drawFace_->SetMaterial(Texture->Direct3DMaterial);
  if (MapFace) {
    world_->AddPoly(drawFace_);
  } else {
    myParent->AddPoly(drawFace_);
  }
  drawn_ = true;
}

void gFace::TerminateDraw() {
  if (!drawn_) return;
  if (MapFace) {
    if (world_) world_->DeletePoly(drawFace_);
  } else if (myParent) {
    myParent->DeletePoly(drawFace_);
  }
  drawFace_.reset();
  drawn_ = false;
}

void gFace::UnloadObject(const std::shared_ptr<rm::Frame>&) {
  TerminateDraw();
  Texture.reset();
  vertices_.clear();
  texCoords_.clear();
  myParent = nullptr;
}

void gFace::GetNormal(Vector& vn) const {
  if (!drawFace_) platform::Raise(platform::kErrObjectNotSet);
  rm::Vector n = drawFace_->GetNormal();
  vn = {n.x, n.y, n.z};
}

void gFace::GetVertex(int32_t Index, Vector& vertex) const {
  if (!drawFace_) platform::Raise(platform::kErrObjectNotSet);
  rm::Vector p = drawFace_->GetVertex(Index);
  vertex = {p.x, p.y, p.z};
}

}  // namespace world
