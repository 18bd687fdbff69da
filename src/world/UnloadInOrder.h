// Unloading a collection from its first entry on, without shifting the rest after each entry.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace scene {
class Frame;
}

namespace world {

// The same as "unload the first entry and remove it, until none is left", in linear time: a
// brush or world of a hundred thousand faces would otherwise take minutes to unload. If an
// entry's unload raises, the entries already unloaded are removed and the rest stay.
template <class T>
void UnloadInOrder(std::vector<std::shared_ptr<T>>& items,
                   const std::shared_ptr<scene::Frame>& frame) {
  size_t done = 0;
  try {
    for (; done < items.size(); ++done) items[done]->UnloadObject(frame);
  } catch (...) {
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(done));
    throw;
  }
  items.clear();
}

}  // namespace world
