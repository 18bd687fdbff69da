// Rendering device settings.
#include "platform/scene/Device.h"

#include "platform/toolkit/RuntimeError.h"

namespace scene {

// Starts a device at 0 x 0 and sizes it through SetSize, so creation and resizing share one check,
// made before either field changes.
std::shared_ptr<Device> Device::Create(int width, int height) {
  std::shared_ptr<Device> d(new Device(0, 0));
  d->SetSize(width, height);
  return d;
}

void Device::SetSize(int width, int height) {
  if (width <= 0 || height <= 0)
    platform::Raise(platform::kErrInvalidCall, "Device", "Empty device size");
  width_ = width;
  height_ = height;
}

}  // namespace scene
