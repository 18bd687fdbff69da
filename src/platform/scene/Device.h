// A rendering device: its size and the settings that cap how every mesh is drawn.
#pragma once
#include <memory>

#include "platform/scene/DeviceBackend.h"
#include "platform/scene/MeshBuilder.h"

namespace scene {

class Device {
 public:
  static std::shared_ptr<Device> Create(int width, int height);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  void SetSize(int width, int height);

  // 137: solid, lit, Gouraud; 64: wire frame, flat, unlit. Caps each mesh's own quality.
  void SetQuality(int quality) { quality_ = quality; }
  int GetQuality() const { return quality_; }
  // Bit 1 blended transparency, bit 2 sorted transparency (3 = both).
  enum RenderMode : int { kBlendedTransparency = 1, kSortedTransparency = 2 };
  void SetRenderMode(int mode) { renderMode_ = mode; }
  int GetRenderMode() const { return renderMode_; }
  // 0 nearest, 1 linear, 2 nearest mipmap, 3 linear within nearest mipmap,
  // 4 nearest between linear mipmaps, 5 linear between linear mipmaps (trilinear).
  void SetTextureQuality(int quality) { textureQuality_ = quality; }
  int GetTextureQuality() const { return textureQuality_; }
  void SetDither(bool on) { dither_ = on; }
  bool GetDither() const { return dither_; }
  void SetBufferCount(int count) { bufferCount_ = count; }
  int GetBufferCount() const { return bufferCount_; }

  // Null: rendering and clearing do nothing (tests of the scene graph need no GL).
  void SetBackend(std::shared_ptr<DeviceBackend> backend) { backend_ = std::move(backend); }
  DeviceBackend* GetBackend() const { return backend_.get(); }

 private:
  Device(int width, int height) : width_(width), height_(height) {}
  int width_;
  int height_;
  int quality_ = kQualityGouraud;
  int renderMode_ = 0;
  int textureQuality_ = 0;
  bool dither_ = false;
  int bufferCount_ = 1;
  std::shared_ptr<DeviceBackend> backend_;
};

}  // namespace scene
