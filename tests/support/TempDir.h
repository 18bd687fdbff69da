// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <string>

namespace support {

class TempDir {
 public:
  // `prefix` shows in the folder's name, so a folder left by a crashed test says whose it is.
  explicit TempDir(const std::string& prefix = "qm_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as text, without a trailing separator.
  std::string Str() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
