// What a world's brushes reach of it: the map mesh, the context and session links, and the
// blocks its faces and texture objects are made in.
#pragma once
#include <cstddef>
#include <memory>

#include "world/PolygonMesh.h"

namespace world {

class gFace;
class gTexture;
class SessionLinks;
struct WorldContext;

// gMap is one; its brushes hold it as this, so that a brush and the world never include each
// other. Not copied: faces and brushes point at it.
class WorldBase : public PolygonMesh {
 public:
  // A face of this world that no collection holds yet (gBrush::CreateFace takes it): its vertices
  // go to the world's shared geometry, and it and its texture object come from blocks of many.
  std::shared_ptr<gFace> NewFace();
  // A texture object from the world's blocks.
  std::shared_ptr<gTexture> NewTexture();

  SessionLinks& Links() { return *links_; }
  const WorldContext& Context() const { return *context_; }

 protected:
  // The context's links reach the session's camera, craft, console and frame loop; null: none
  // of them. They must outlive the world; the rest of the context is copied.
  explicit WorldBase(const WorldContext& context);
  ~WorldBase();

  // NewFace on a given texture object.
  std::shared_ptr<gFace> NewFace(std::shared_ptr<gTexture> texture);
  // Room for that many more vertices in the shared geometry.
  void ReserveVertices(size_t vertices);
  // Lets go of the faces' and texture objects' blocks (each goes with the last handle to it).
  void DropStores();

 private:
  struct FaceStore;
  struct TextureStore;
  FaceStore& Faces();
  std::shared_ptr<FaceStore> faceStore_;
  std::shared_ptr<TextureStore> textureStore_;
  std::unique_ptr<WorldContext> context_;
  std::unique_ptr<SessionLinks> ownLinks_;
  SessionLinks* links_;
};

}  // namespace world
