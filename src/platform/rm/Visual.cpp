// Change stamps shared by everything the renderer uploads.
#include "platform/rm/Visual.h"

namespace rm {

uint64_t NextChangeStamp() {
  // One thread only: the scene graph lives on the UI thread.
  static uint64_t counter = 0;
  return ++counter;
}

}  // namespace rm
