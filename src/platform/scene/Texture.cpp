// A texture made from a picture.
#include "platform/scene/Texture.h"

#include "platform/toolkit/RuntimeError.h"

namespace scene {
namespace {
// Keeps a picture whose pixel count matches its sides. Create and SetImage both run Check before
// storing anything, so a refused picture changes neither the image nor the stamp.
void Check(const Image& image) {
  // The sides are known to be positive before the casts, and multiplying as size_t avoids int
  // overflow.
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    platform::Raise(platform::kErrInvalidCall, "Texture",
                    "The picture has no pixels or the wrong size");
}
}  // namespace

std::shared_ptr<Texture> Texture::Create(Image image) {
  Check(image);
  return std::shared_ptr<Texture>(new Texture(std::move(image)));
}

Texture::Texture(Image image) : image_(std::move(image)) {}

void Texture::SetImage(Image image) {
  Check(image);
  image_ = std::move(image);
  ++stamp_;
}

}  // namespace scene
