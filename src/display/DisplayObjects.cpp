// The display objects' construction and release order.
#include "display/DisplayObjects.h"

#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Viewport.h"

namespace display {

DisplayObjects::DisplayObjects(platform::EventPump& pump) : frmMain(pump) {}

DisplayObjects::~DisplayObjects() = default;

}  // namespace display
