// One loaded copy of each texture and mesh model, kept as named visuals of FR_Cache.
#pragma once
#include <memory>

namespace rm {
class Visual;
}
namespace world {
class gTexture;
class gMesh;
struct WorldContext;
}  // namespace world

namespace modVisualCache {

// The visual of the context's FR_Cache whose name equals the part of the object's FileName after
// its last backslash (exact case); on a miss it is created (CreateTextureVisual / LoadMeshVisual)
// and added. Entries live as long as FR_Cache, across reloads of the world. Raises 91 without
// FR_Cache.
std::shared_ptr<rm::Visual> GetVisual(const world::WorldContext& context, world::gTexture& texture);
std::shared_ptr<rm::Visual> GetVisual(const world::WorldContext& context, world::gMesh& mesh);

}  // namespace modVisualCache
