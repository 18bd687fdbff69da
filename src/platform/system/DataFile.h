// Reading the game's data files safely: regular files only, never blocking, never without a limit.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Upper bounds for whole-file reads, by the kind of file. Each is far above any real file of
// that kind and far below what would hurt the machine.
inline constexpr uint64_t kMapFileLimit = 64ull << 20;   // a .px map text and its continuations
inline constexpr uint64_t kMeshFileLimit = 64ull << 20;  // a .x model
inline constexpr uint64_t kBitmapFileLimit = 160ull
                                             << 20;  // a .bmp (the largest picture allowed, 32-bit)
inline constexpr uint64_t kSettingsFileLimit = 16ull << 20;  // backup.ini and other small texts

// How a person on this system writes a game path: the real path, with "/" throughout.
std::string ShownPath(const std::string& gamePath);

// What is at a real path, links followed: nothing, a folder, or anything else (a file, a FIFO...).
enum class PathKind { None, Folder, Other };
PathKind KindOf(const std::string& realPath);

// Opens `realPath` for reading as a regular file and returns its descriptor (close-on-exec),
// with the file's size in `size`. The open never waits: a FIFO, a device or a socket (also
// behind a link) is refused instead of blocking or reading forever. `shown` names the file in
// errors. Raises 53 "File not found: <shown>" for a missing file, 75 for anything that is not a
// regular file or cannot be opened.
int OpenRegularFile(const std::string& realPath, const std::string& shown, uint64_t& size);

// The whole regular file at `realPath`, or its first `headBytes` bytes when that is smaller.
// A file longer than `limit` (and a head request is not one) raises 75 naming it.
std::string ReadRegularFile(const std::string& realPath, uint64_t limit, const std::string& shown,
                            uint64_t headBytes = UINT64_MAX);

// Room for whole files read one after another (a map and its continuation files): taken once
// for the largest and never cleared first, so each file costs one sized read into memory that
// is already there.
class FileBuffer {
 public:
  // The whole regular file, with ReadRegularFile's checks and errors. The view is valid until
  // the next read or the buffer's end.
  std::string_view Read(const std::string& realPath, uint64_t limit, const std::string& shown);

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
};

}  // namespace platform
