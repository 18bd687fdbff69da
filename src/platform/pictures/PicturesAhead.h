// Bitmap files read and decoded on a worker thread before they are asked for.
#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pictures/Bitmap.h"

namespace platform {

// The start of the 3D game reads the overlays' pictures while its window comes up. Whatever the
// worker could not read is read again by the caller, which meets the file's error at its own
// place, as if nothing had been read ahead.
class PicturesAhead {
 public:
  PicturesAhead() = default;
  // Waits for the file the worker is on and leaves the rest.
  ~PicturesAhead();
  PicturesAhead(const PicturesAhead&) = delete;
  PicturesAhead& operator=(const PicturesAhead&) = delete;

  // Reads and decodes the files (real paths) one after another, in this order, on a worker
  // thread. Only the first call starts one.
  void Start(std::vector<std::string> realPaths);
  // The picture of `realPath`, once the worker has it; nothing when it was not asked for, was
  // taken already, or could not be read or decoded.
  std::optional<Picture> Take(const std::string& realPath);
  // Waits until the worker has read every file.
  void Wait();
  // Ends the worker after the file it is on (a forked child must find no lock held by it).
  void Stop();

 private:
  struct Entry {
    std::string path;
    bool done = false;
    std::optional<Picture> picture;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable doneOne_;
  std::vector<Entry> entries_;  // fixed once the worker starts; its entries change under mutex_
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform
