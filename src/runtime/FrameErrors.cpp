// Reports the 3D frames' errors once each, with the number of repeats.
#include "runtime/FrameErrors.h"

namespace runtime {

namespace {
constexpr const char* kPrefix = "Quillmere: a 3D frame failed: ";
// Where the errors past the remembered ones are counted.
constexpr const char* kOthers = "further errors not told apart";
}  // namespace

void FrameErrors::Failed(const std::string& error) {
  std::string kind = error;
  if (!untold_.contains(kind) && untold_.size() >= kMaxKinds) kind = kOthers;
  if (kind != last_ && !last_.empty()) SayRepeats(last_);
  auto seen = untold_.find(kind);
  if (seen == untold_.end()) {
    untold_.emplace(kind, 0);
    log_.Report(kPrefix + kind);
  } else {
    ++seen->second;
  }
  last_ = kind;
}

void FrameErrors::Succeeded() {
  if (last_.empty()) return;
  SayRepeats(last_);
  last_.clear();
}

void FrameErrors::Finish() {
  for (auto& [error, count] : untold_) SayRepeats(error);
  last_.clear();
}

void FrameErrors::SayRepeats(const std::string& error) {
  auto seen = untold_.find(error);
  if (seen == untold_.end() || seen->second == 0) return;
  const int64_t count = seen->second;
  seen->second = 0;
  log_.Report(kPrefix + error + " (repeated " + std::to_string(count) +
              (count == 1 ? " time)" : " times)"));
}

}  // namespace runtime
