// The read-ahead worker of bitmap files.
#include "platform/pictures/PicturesAhead.h"

namespace platform {

// Decodes a list of bitmaps on one worker thread and hands each picture over by its path. Run
// fills the entries in list order, while Take blocks on the condition variable until the wanted
// one is done. One mutex guards the entries and the stop flag.
PicturesAhead::~PicturesAhead() { Stop(); }

void PicturesAhead::Start(std::vector<std::string> realPaths) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (worker_.joinable() || stopping_) return;
  entries_.clear();
  for (std::string& path : realPaths) entries_.push_back({std::move(path), false, std::nullopt});
  worker_ = std::thread([this] { Run(); });
}

void PicturesAhead::Run() {
  for (size_t i = 0;; ++i) {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || i >= entries_.size()) break;
      // Copied so that the file is read and decoded without the lock held.
      path = entries_[i].path;
    }
    std::optional<Picture> picture;
    try {
      picture = ReadBitmapPicture(path);
    } catch (...) {
      // The caller reads it again and reports it there.
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[i].picture = std::move(picture);
    entries_[i].done = true;
    doneOne_.notify_all();
  }
  // Whatever is left undone stays so: its takers read the file themselves.
  std::lock_guard<std::mutex> lock(mutex_);
  // Done without a picture releases a Take still waiting, which would otherwise block forever.
  for (Entry& e : entries_) e.done = true;
  doneOne_.notify_all();
}

std::optional<Picture> PicturesAhead::Take(const std::string& realPath) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (Entry& e : entries_) {
    // An entry that is done but empty failed or was taken; a path listed twice can still be served
    // by its second entry.
    if (e.path != realPath || (e.done && !e.picture)) continue;
    doneOne_.wait(lock, [&e] { return e.done; });
    std::optional<Picture> taken = std::move(e.picture);
    e.picture.reset();
    if (taken) return taken;
  }
  return std::nullopt;
}

void PicturesAhead::Wait() {
  if (worker_.joinable()) worker_.join();
}

void PicturesAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (worker_.joinable()) worker_.join();
}

}  // namespace platform
