// A texture made from a picture: the pixels, their colour key and a name.
#pragma once
#include <memory>

#include "platform/scene/Image.h"
#include "platform/scene/Visual.h"

namespace scene {

class Texture : public Visual {
 public:
  // Raises 5 (invalid call) for an image with no pixels or a pixel count that does not match.
  static std::shared_ptr<Texture> Create(Image image);

  const Image& GetImage() const { return image_; }
  // Replaces the picture (e.g. a restored surface); the renderer uploads it again.
  void SetImage(Image image);
  // This texture's version: changes with every SetImage. Only comparable with the same
  // texture's earlier stamps (the renderer also checks that it is the same texture).
  uint64_t GetStamp() const { return stamp_; }

 private:
  explicit Texture(Image image);
  Image image_;
  uint64_t stamp_ = 1;
};

}  // namespace scene
