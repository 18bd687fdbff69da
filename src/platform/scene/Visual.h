// Base of everything a frame can show: textures and mesh builders, each with a name.
#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Types.h"

namespace scene {

class Visual {
 public:
  virtual ~Visual() = default;
  // The name the visual cache finds an entry by (exact, case-sensitive).
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetName() const { return name_; }

 protected:
  Visual() = default;

 private:
  std::string name_;
};

}  // namespace scene
