// The rendering device as the 3D game's display sets it up, for tests and benchmarks that draw
// what the game draws.
#pragma once
#include <memory>

#include "platform/renderer/GlRenderer.h"
#include "platform/scene/Device.h"

namespace support {

// width x height, drawn by `renderer`: Gouraud shading, blended and sorted transparency,
// trilinear textures, dithering.
inline std::shared_ptr<scene::Device> GameDevice(int width, int height,
                                                 const std::shared_ptr<gl::GlRenderer>& renderer) {
  auto device = scene::Device::Create(width, height);
  device->SetBackend(renderer);
  device->SetQuality(scene::kQualityGouraud);
  device->SetRenderMode(scene::Device::kBlendedTransparency | scene::Device::kSortedTransparency);
  device->SetTextureQuality(5);  // trilinear
  device->SetDither(true);
  return device;
}

}  // namespace support
