// A texture named by the map: the handle of the bitmap file it settled on and the platform
// objects made from it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Surface;
}
namespace scene {
class Texture;
class Material;
}  // namespace scene

namespace world {

struct TextureFile;
class TextureFiles;
struct WorldContext;

class gTexture {
 public:
  // Takes the handle for `name` (TextureFiles::Find on the context's lookups): the path
  // DataPath\Textures\Worlds\<name>.bmp or the default bitmap, and its size (error 53 if even
  // the default is missing). A size other than 16..1024 powers of two adds "Warning!! Invalid
  // Texture Size: <name>" to the console.
  void SetFileName(const WorldContext& context, const std::string& name);
  // SetFileName(context, name) for a `name` that `same` was already set to: the same handle
  // without looking the name up again, and the same warning.
  void SetFileNameAs(const WorldContext& context, const std::string& name, const gTexture& same);
  const std::string& FileName() const;
  // The size warning for `name` when this object's size is invalid: what setting the name gives
  // on the console, for a face that uses this object without setting it again.
  void WarnIfInvalid(const WorldContext& context, const std::string& name) const;

  bool Transparent() const { return transparent_; }  // name began with "{"; nothing reads it
  // Sizes beyond 16 bits are kept truncated; they are invalid either way and warned about.
  int16_t Width() const;
  int16_t Height() const;
  // The handle the name became; none before SetFileName.
  const std::shared_ptr<TextureFile>& File() const { return file_; }

  // The bitmap as a surface (named like its type, as the rules name it): set only on the texture
  // object that created the cache entry.
  std::shared_ptr<platform::Surface> Surface;
  // The platform texture (the name is the old toolkit's): set by the face that uses the texture,
  // found in the cache or created.
  std::shared_ptr<scene::Texture> Direct3DTexture;
  // The platform material: set only on the texture object that created the cache entry; later
  // users get none.
  std::shared_ptr<scene::Material> Direct3DMaterial;

  static bool ValidSize(int32_t pixels);

  // While one of these lives, the context's lookups keep the handle each name became, so a map
  // naming one texture a million times touches the disk once for it. The warning is still given
  // for every texture object. The lookups are kept in `context` (and its copies) until the last
  // scope on it ends.
  class LookupScope {
   public:
    explicit LookupScope(const WorldContext& context);
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;

   private:
    std::shared_ptr<TextureFiles> lookups_;
  };

 private:
  bool SizeValid() const;
  // Shared by every texture object whose name settled on the same file.
  std::shared_ptr<TextureFile> file_;
  bool transparent_ = false;
};

}  // namespace world
