// One loaded copy of each texture and mesh model, kept as named visuals of FR_Cache.
#pragma once
#include <memory>

namespace scene {
class Visual;
class MeshBuilder;
}  // namespace scene
namespace world {
class gTexture;
class gMesh;
struct WorldContext;
}  // namespace world

namespace modVisualCache {

// The visual of the context's FR_Cache whose name equals the part of the object's FileName after
// its last backslash (exact case); on a miss it is created (CreateTextureVisual / LoadMeshVisual)
// and added. Entries live as long as FR_Cache, across reloads of the world. Raises 91 without
// FR_Cache. A texture's handle keeps the entry it led to, so the cache is searched once per
// handle, not once per face.
std::shared_ptr<scene::Visual> GetVisual(const world::WorldContext& context,
                                         world::gTexture& texture);
std::shared_ptr<scene::Visual> GetVisual(const world::WorldContext& context, world::gMesh& mesh);
// The same in the cache the texture's handle was made for (a face's texture at load); raises 91
// for a texture object whose name was never set.
std::shared_ptr<scene::Visual> GetVisual(world::gTexture& texture);

// Loads the mesh's file (textures named inside it come from the matching Textures folder),
// names it, scales it by the mesh's scale and optimises it. For a world mesh, faces whose
// texture name begins with "{" get the colour-keyed texture of that name from the cache.
// A missing file, or one whose name leaves Data, raises 53. It sits with the cache that it asks
// for those textures and that calls it on a miss.
std::shared_ptr<scene::MeshBuilder> LoadMeshVisual(const world::WorldContext& context,
                                                   world::gMesh& mesh);

}  // namespace modVisualCache
