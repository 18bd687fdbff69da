// A view into a device, drawn through the device's backend.
#include "platform/scene/Viewport.h"

#include "platform/toolkit/RuntimeError.h"

namespace scene {

// Holds the settings of a view and leaves the drawing to the device's backend. Create and the
// setters test their values before storing them. Clear and Render hand over the viewport itself,
// and do nothing while the device has no backend.
std::shared_ptr<Viewport> Viewport::Create(const std::shared_ptr<Device>& device,
                                           const std::shared_ptr<Frame>& camera, int x, int y,
                                           int width, int height) {
  if (!device || !camera)
    platform::Raise(platform::kErrInvalidCall, "Viewport", "No device or camera");
  if (width <= 0 || height <= 0)
    platform::Raise(platform::kErrInvalidCall, "Viewport", "Empty viewport");
  std::shared_ptr<Viewport> v(new Viewport());
  v->device_ = device;
  v->camera_ = camera;
  v->x_ = x;
  v->y_ = y;
  v->width_ = width;
  v->height_ = height;
  return v;
}

void Viewport::SetFront(float front) {
  // The negated form also refuses NaN. Front and back are each tested against the other's current
  // value, so order matters when moving both: from 1 and 100 to 200 and 500, back has to be set
  // first.
  if (!(front > 0 && front < back_))
    platform::Raise(platform::kErrInvalidCall, "Viewport", "Front must be between 0 and back");
  front_ = front;
}

void Viewport::SetBack(float back) {
  if (!(back > front_))
    platform::Raise(platform::kErrInvalidCall, "Viewport", "Back must be beyond front");
  back_ = back;
}

void Viewport::SetField(float field) {
  if (!(field > 0))
    platform::Raise(platform::kErrInvalidCall, "Viewport", "Field must be positive");
  field_ = field;
}

void Viewport::Clear(int flags, const Frame* scene) const {
  if (auto* b = device_->GetBackend()) b->Clear(*this, scene, flags);
}

void Viewport::Render(const Frame& scene) const {
  if (auto* b = device_->GetBackend()) b->Render(*this, scene);
}

}  // namespace scene
