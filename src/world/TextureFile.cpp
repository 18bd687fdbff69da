// Texture names to handles: the path settled on, resolved once, and the bitmap's size.
#include "world/TextureFile.h"

#include "platform/system/DataFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/DataNames.h"

namespace world {

namespace {
// Covers the furthest field ReadSize takes: the 4-byte height at offset 22 ends at byte 26.
constexpr size_t kHeaderBytes = 26;

std::shared_ptr<TextureFile> Make(std::string fileName, std::string realPath,
                                  const std::shared_ptr<scene::Frame>& cache) {
  auto file = std::make_shared<TextureFile>();
  // The size is read before realPath is moved into the handle, and if the read raises, no handle
  // comes out of Make for Find to remember.
  TextureFile::ReadSize(realPath, realPath, file->Width, file->Height);
  file->FileName = std::move(fileName);
  file->RealPath = std::move(realPath);
  file->Cache = cache;
  return file;
}
}  // namespace

void TextureFile::ReadSize(const std::string& realPath, const std::string& shown, int32_t& width,
                           int32_t& height) {
  if (platform::KindOf(realPath) != platform::PathKind::Other)
    platform::Raise(platform::kErrFileNotFound, "File not found: " + shown);
  std::string header =
      platform::ReadRegularFile(realPath, platform::kBitmapFileLimit, shown, kHeaderBytes);
  // A short file is padded with zeros so that le can index up to byte 25 without a check. A
  // 20-byte file with the larger header thus gets a height of 0.
  header.resize(kHeaderBytes, '\0');
  auto le = [&](int at, int bytes) {
    uint32_t v = 0;
    // Runs from the highest byte down, shifting what it has by 8 each time: the bytes 40 01 00 00
    // (hex) give 0x140, which is 320.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(header[at + i]);
    return v;
  };
  if (le(14, 4) == 12) {
    // The OS/2 core header keeps its sizes in 16 bits at 18 and 20.
    width = static_cast<int32_t>(le(18, 2));
    height = static_cast<int32_t>(le(20, 2));
  } else {
    // The cast keeps the sign, so a bitmap stored top-down, with a negative height in its header,
    // gives a negative Height.
    width = static_cast<int32_t>(le(18, 4));
    height = static_cast<int32_t>(le(22, 4));
  }
}

std::shared_ptr<TextureFile> TextureFiles::Keep(const std::string& path,
                                                const std::shared_ptr<TextureFile>& handle) {
  // Without an open read the handle is only passed through. An entry already under this path, such
  // as one made for another cache, is replaced.
  if (scopes > 0) byPath_[path] = handle;
  return handle;
}

std::shared_ptr<TextureFile> TextureFiles::Known(const std::string& path,
                                                 const std::shared_ptr<scene::Frame>& cache) const {
  if (scopes <= 0) return nullptr;
  auto it = byPath_.find(path);
  // A handle stands for one cache's entry: another cache's lookups make their own.
  return it != byPath_.end() && it->second->Cache.lock() == cache ? it->second : nullptr;
}

std::shared_ptr<TextureFile> TextureFiles::Find(const std::string& dataPath,
                                                const std::shared_ptr<scene::Frame>& cache,
                                                const std::string& name) {
  const std::string wanted = dataPath + "\\Textures\\Worlds\\" + name + ".bmp";
  if (auto known = Known(wanted, cache)) return known;
  std::string real;
  // The name is checked before anything is resolved, so a refused name is not looked up under the
  // path it asks for.
  if (DataNames::StaysUnderData(name)) real = platform::ResolvePath(wanted);
  // Only when nothing is there does the default step in. A folder of that name still goes to Make,
  // where ReadSize raises 53.
  if (platform::KindOf(real) != platform::PathKind::None)
    return Keep(wanted, Make(wanted, std::move(real), cache));
  // Every missing name shares the default's handle.
  const std::string fallback = dataPath + "\\textures\\Worlds\\basic2.bmp";
  // The default's handle is also kept under the missing name, so the next lookup of that name ends
  // at the first Known and does not touch the disk.
  if (auto known = Known(fallback, cache)) return Keep(wanted, known);
  auto handle = Make(fallback, platform::ResolvePath(fallback), cache);
  Keep(fallback, handle);
  return Keep(wanted, handle);
}

}  // namespace world
