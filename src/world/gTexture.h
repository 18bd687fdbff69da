// A texture named by the map: its bitmap path, size check and the platform objects made from it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {
class Surface;
}
namespace rm {
class Texture;
class Material;
}  // namespace rm

namespace world {

struct TextureLookups;
struct WorldContext;

class gTexture {
 public:
  // Builds DataPath\Textures\Worlds\<name>.bmp (the context's DataPath); a missing file, or a
  // name that would leave Data (".." or absolute), falls back to
  // DataPath\textures\Worlds\basic2.bmp. Reads the size from the bitmap header (error 53 if even
  // the default is missing); a size other than 16..1024 powers of two adds "Warning!! Invalid
  // Texture Size: <name>" to the console.
  void SetFileName(const WorldContext& context, const std::string& name);
  // SetFileName(context, name) for a `name` that `same` was already set to: the same fields
  // without touching the disk, and the same warning.
  void SetFileNameAs(const WorldContext& context, const std::string& name, const gTexture& same);
  const std::string& FileName() const;
  // The size warning for `name` when this object's size is invalid: what setting the name gives
  // on the console, for a face that uses this object without setting it again.
  void WarnIfInvalid(const WorldContext& context, const std::string& name) const;

  bool Transparent() const { return transparent_; }  // name began with "{"; nothing reads it
  int16_t Width() const { return width_; }
  int16_t Height() const { return height_; }

  // Set only on the texture object that created the cache entry.
  std::shared_ptr<platform::Surface> Surface;
  // Set by the face that uses the texture (found in the cache or created).
  std::shared_ptr<rm::Texture> Direct3DTexture;
  // Set only on the texture object that created the cache entry; later users get none.
  std::shared_ptr<rm::Material> Direct3DMaterial;

  static bool ValidSize(int32_t pixels);

  // While one of these lives, SetFileName remembers what it found on disk for each name (the
  // path it settled on and the bitmap's size), so a map naming one texture a million times
  // touches the disk once for it. The warning is still given for every texture object.
  // The lookups are kept in `context` (and its copies) until the last scope on it ends.
  class LookupScope {
   public:
    explicit LookupScope(const WorldContext& context);
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;

   private:
    std::shared_ptr<TextureLookups> lookups_;
  };

 private:
  // Shared by every texture object that settled on the same path.
  std::shared_ptr<const std::string> fileName_;
  bool transparent_ = false;
  bool sizeValid_ = false;  // of the untruncated size
  int16_t width_ = 0;
  int16_t height_ = 0;
};

}  // namespace world
