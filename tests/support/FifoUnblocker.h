// For tests that hand a FIFO to code that must refuse it: should the code block in open() after
// all, this opens the FIFO's writing end after a few seconds, so the test fails instead of hanging.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace support {

class FifoUnblocker {
 public:
  explicit FifoUnblocker(std::string fifo)
      : thread_([fifo = std::move(fifo), this] {
          for (int i = 0; i < 100 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}
  ~FifoUnblocker() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace support
