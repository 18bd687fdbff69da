// Base of everything a frame can show: textures and mesh builders, each with a name.
#pragma once
#include <cstdint>
#include <string>

namespace rm {

class Visual {
 public:
  virtual ~Visual() = default;
  // The name the visual cache finds an entry by (exact, case-sensitive).
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetName() const { return name_; }

 protected:
  Visual() = default;
  // Every change to what a visual looks like takes a fresh stamp, so the renderer can tell
  // whether its uploaded copy is still current. Stamps only grow.
  static uint64_t NextStamp();

 private:
  std::string name_;
};

}  // namespace rm
