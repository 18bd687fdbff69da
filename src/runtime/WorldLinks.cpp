// The session's side of the world's links.
#include "runtime/WorldLinks.h"

#include "runtime/Session.h"

namespace runtime {

void WorldLinks::RenderFrame() { modWorld::RenderFrame(); }

}  // namespace runtime
