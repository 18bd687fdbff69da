// What a texture name from a map becomes, once: the bitmap file it settles on, found and measured,
// and later the cache entry made from it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace scene {
class Frame;
class Texture;
}  // namespace scene

namespace world {

// The handle every texture object of one name shares (and, through the fallback, every missing
// name): the file is resolved on disk and its header read when the handle is made, and nothing
// after that looks the name up again.
struct TextureFile {
  std::string FileName;           // the game path settled on: the named bitmap or the default
  std::string RealPath;           // FileName on disk, resolved once
  int32_t Width = 0, Height = 0;  // from the header, untruncated
  // The visual cache the handle was made for, and its entry of this file once a face asked
  // (made from the bitmap or found by name): later faces take it without searching.
  std::weak_ptr<scene::Frame> Cache;
  std::shared_ptr<scene::Texture> Entry;

  // Width and height from the header of the bitmap at `realPath` (little-endian at 18 and 22;
  // 16-bit at 18 and 20 for the small OS/2 header); bytes past the end of a short file read as
  // 0. A missing file or a folder raises 53 "File not found: <shown>", a FIFO or device 75.
  static void ReadSize(const std::string& realPath, const std::string& shown, int32_t& width,
                       int32_t& height);
};

// The handles of one map read, by the game path a name asks for (so that copies of a context
// with another DataPath or cache never share one). Names falling back to the default share its
// handle.
class TextureFiles {
 public:
  // The handle for `name`: the one made earlier in this read, else a new one for
  // DataPath\Textures\Worlds\<name>.bmp or, when nothing is there or the name would leave Data
  // (".." or absolute), for DataPath\textures\Worlds\basic2.bmp. A new handle reads the
  // bitmap's header: 53 when even the default is missing, 75 for a FIFO or device.
  std::shared_ptr<TextureFile> Find(const std::string& dataPath,
                                    const std::shared_ptr<scene::Frame>& cache,
                                    const std::string& name);
  // The reads open on this collection (gTexture::LookupScope); at none it is empty and Find
  // makes a new handle every time, so a file added later is found.
  int scopes = 0;
  void Clear() { byPath_.clear(); }

 private:
  // The handle remembered under `path` for `cache`, if a read is open.
  std::shared_ptr<TextureFile> Known(const std::string& path,
                                     const std::shared_ptr<scene::Frame>& cache) const;
  // Remembers `handle` under `path` while a read is open.
  std::shared_ptr<TextureFile> Keep(const std::string& path,
                                    const std::shared_ptr<TextureFile>& handle);
  std::unordered_map<std::string, std::shared_ptr<TextureFile>> byPath_;
};

}  // namespace world
