// Change stamps shared by everything the renderer uploads.
#include "platform/rm/Visual.h"

namespace rm {

namespace {
// Process-wide: stamps must differ across every scene and renderer of the process. One thread
// only: the scene graph lives on the UI thread.
uint64_t gChangeCounter = 0;
}  // namespace

uint64_t NextChangeStamp() { return ++gChangeCounter; }

uint64_t LastChangeStamp() { return gChangeCounter; }

}  // namespace rm
