// Temporary folders for tests.
#include "TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace support {

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp: a unique name even when tests of several programs run at once.
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (!::mkdtemp(name.data()))
    throw std::runtime_error("cannot make a temporary folder " + name + ": " +
                             std::strerror(errno));
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ec;  // a destructor must not throw; a leftover folder harms nothing
  std::filesystem::remove_all(path_, ec);
}

}  // namespace support
