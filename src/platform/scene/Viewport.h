// A view into a device: a rectangle, a camera frame, clipping distances and field of view.
#pragma once
#include <memory>

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"

namespace scene {

class Viewport {
 public:
  // Raises 5 for a missing device or camera, or an empty rectangle.
  static std::shared_ptr<Viewport> Create(const std::shared_ptr<Device>& device,
                                          const std::shared_ptr<Frame>& camera, int x, int y,
                                          int width, int height);

  const std::shared_ptr<Device>& GetDevice() const { return device_; }
  const std::shared_ptr<Frame>& GetCamera() const { return camera_; }
  int GetX() const { return x_; }
  int GetY() const { return y_; }  // from the top of the device
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // Nothing nearer than front or farther than back is drawn. Raise 5 unless
  // 0 < front < back.
  void SetFront(float front);
  float GetFront() const { return front_; }
  void SetBack(float back);
  float GetBack() const { return back_; }
  // Half the extent of the view at distance 1 from the camera, along the wider side when
  // uniform scaling is on, else along each side separately.
  void SetField(float field);
  float GetField() const { return field_; }
  void SetUniformScaling(bool on) { uniformScaling_ = on; }
  bool GetUniformScaling() const { return uniformScaling_; }

  // 1 = picture (to the scene's background), 2 = depth; `scene` gives the background.
  enum ClearFlags : int { kClearTarget = 1, kClearDepth = 2, kClearAll = 3 };
  void Clear(int flags, const Frame* scene = nullptr) const;
  // Draws the scene rooted at `scene` through the device's backend.
  void Render(const Frame& scene) const;

 private:
  Viewport() = default;
  std::shared_ptr<Device> device_;
  std::shared_ptr<Frame> camera_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float front_ = 1.0f;
  float back_ = 100.0f;
  float field_ = 0.5f;
  bool uniformScaling_ = true;
};

}  // namespace scene
