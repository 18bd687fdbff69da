// The world's shared parts: its context and links, and the blocks faces and textures come from.
#include "world/WorldBase.h"

#include <algorithm>
#include <vector>

#include "platform/system/LargeMemory.h"
#include "world/SessionLinks.h"
#include "world/WorldContext.h"
#include "world/gFace.h"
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
struct WorldBase::FaceStore {
  FaceGeometry geometry;
  Blocks<gFace> faces;
};

// Texture objects apart from the faces that point at them: the faces' store holds handles to
// this one, never the other way round.
struct WorldBase::TextureStore {
  Blocks<gTexture> textures;
};

WorldBase::WorldBase(const WorldContext& context)
    : context_(std::make_unique<WorldContext>(context)) {
  SessionLinks* links = context.Links;
  if (!links) {
    ownLinks_ = std::make_unique<SessionLinks>();
    links = ownLinks_.get();
  }
  links_ = links;
}

WorldBase::~WorldBase() = default;

WorldBase::FaceStore& WorldBase::Faces() {
  if (!faceStore_) {
    faceStore_ = std::make_shared<FaceStore>();
    // The map mesh reads the faces' vertices where they are instead of holding a copy.
    inPlace_ = std::shared_ptr<const std::vector<scene::MeshBuilder::FlatPoint>>(
        faceStore_, &faceStore_->geometry.points);
  }
  return *faceStore_;
}

std::shared_ptr<gTexture> WorldBase::NewTexture() {
  if (!textureStore_) textureStore_ = std::make_shared<TextureStore>();
  return std::shared_ptr<gTexture>(textureStore_, &textureStore_->textures.Make());
}

std::shared_ptr<gFace> WorldBase::NewFace() { return NewFace(NewTexture()); }

std::shared_ptr<gFace> WorldBase::NewFace(std::shared_ptr<gTexture> texture) {
  FaceStore& store = Faces();
  return std::shared_ptr<gFace>(faceStore_,
                                &store.faces.Make(this, &store.geometry, std::move(texture)));
}

void WorldBase::ReserveVertices(size_t vertices) {
  auto& points = Faces().geometry.points;
  if (points.capacity() < points.size() + vertices) {
    points.reserve(points.size() + vertices);
    platform::PreferLargePages(points.data(), points.capacity() * sizeof(points[0]));
  }
}

void WorldBase::DropStores() {
  inPlace_.reset();
  faceStore_.reset();
  textureStore_.reset();
}

}  // namespace world
