// Guards names read from data files (maps, meshes) so they cannot leave the Data folder.
#pragma once
#include <string>

namespace world {

class DataNames {
 public:
  // False for an absolute name ("/x", "\x", "C:x") or one with a ".." component (either
  // separator); such names are treated as missing files by their callers.
  static bool StaysUnderData(const std::string& name);
};

}  // namespace world
