// Storage of the 3D game's runtime globals.
#include "runtime/RuntimeGlobals.h"

#include "platform/rm/Device.h"
#include "platform/rm/Viewport.h"

namespace modWorld {

int16_t LineHeight = 0;
int16_t LineGap = 0;
platform::Display* DDraw = nullptr;
platform::Surface* DS_Back = nullptr;
std::shared_ptr<rm::Device> RMDevice;
std::shared_ptr<rm::Viewport> RMViewport;

}  // namespace modWorld
