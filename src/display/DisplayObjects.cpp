// The display objects' construction and release order.
#include "display/DisplayObjects.h"

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"

namespace display {

DisplayObjects::DisplayObjects(platform::EventPump& pump) : frmMain(pump) {}

DisplayObjects::~DisplayObjects() = default;

}  // namespace display
