// The server's counters for operators, written out in Prometheus' text format at /metrics.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace scores {

enum class PostCount {
  Stored,
  Forged,
  Expired,
  TokenUsed,
  TooMany,
  NothingToPost,
  Banned,
  Invalid,
  Unavailable
};

class Metrics {
 public:
  static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1,    2.5,   5};

  void Request(int status, double seconds);
  void Opened() { ++open_; }
  void Closed() { --open_; }
  void Refused(bool perClient) { ++(perClient ? refusedPerClient_ : refusedTotal_); }
  void Post(PostCount what) { ++posts_[static_cast<size_t>(what)]; }
  void DatabaseError() { ++databaseErrors_; }
  int64_t Open() const { return open_; }
  std::string Text() const;

 private:
  std::array<std::atomic<int64_t>, 600> statuses_{};
  std::array<std::atomic<int64_t>, kBuckets.size() + 1> latency_{};  // the last is +Inf
  std::atomic<int64_t> latencyMicros_{0};
  std::atomic<int64_t> open_{0};
  std::atomic<int64_t> refusedTotal_{0};
  std::atomic<int64_t> refusedPerClient_{0};
  std::array<std::atomic<int64_t>, 9> posts_{};
  std::atomic<int64_t> databaseErrors_{0};
};

}  // namespace scores
