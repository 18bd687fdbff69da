// Counting requests, connections, posts and database errors, without a lock on the request path.
#include "scores/Metrics.h"

#include <cstdio>

namespace scores {

void Metrics::Request(int status, double seconds) {
  if (status >= 100 && status < 600) ++statuses_[static_cast<size_t>(status)];
  size_t i = 0;
  while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
  ++latency_[i];
  latencyMicros_ += static_cast<int64_t>(seconds * 1e6);
}

std::string Metrics::Text() const {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  line("# HELP quillmere_http_requests_total Requests answered, by status.");
  line("# TYPE quillmere_http_requests_total counter");
  for (size_t s = 100; s < statuses_.size(); ++s)
    if (int64_t n = statuses_[s]; n > 0)
      line("quillmere_http_requests_total{status=\"" + std::to_string(s) + "\"} " +
           std::to_string(n));
  line(
      "# HELP quillmere_http_request_duration_seconds From a request's whole header to its "
      "answer.");
  line("# TYPE quillmere_http_request_duration_seconds histogram");
  int64_t cumulative = 0;
  for (size_t i = 0; i < latency_.size(); ++i) {
    cumulative += latency_[i];
    char le[32];
    if (i < kBuckets.size())
      std::snprintf(le, sizeof le, "%g", kBuckets[i]);
    else
      std::snprintf(le, sizeof le, "+Inf");
    line(std::string("quillmere_http_request_duration_seconds_bucket{le=\"") + le + "\"} " +
         std::to_string(cumulative));
  }
  char sum[48];
  std::snprintf(sum, sizeof sum, "%.6f", static_cast<double>(latencyMicros_.load()) / 1e6);
  line(std::string("quillmere_http_request_duration_seconds_sum ") + sum);
  line("quillmere_http_request_duration_seconds_count " + std::to_string(cumulative));
  line("# HELP quillmere_open_connections Connections open now.");
  line("# TYPE quillmere_open_connections gauge");
  line("quillmere_open_connections " + std::to_string(open_.load()));
  line("# HELP quillmere_refused_connections_total Connections closed at once, past a limit.");
  line("# TYPE quillmere_refused_connections_total counter");
  line("quillmere_refused_connections_total{limit=\"total\"} " + std::to_string(refusedTotal_));
  line("quillmere_refused_connections_total{limit=\"per_client\"} " +
       std::to_string(refusedPerClient_));
  line("# HELP quillmere_posts_total Posts of times, stored or refused by reason.");
  line("# TYPE quillmere_posts_total counter");
  static const char* const kReasons[] = {"stored",     "forged",   "expired",
                                         "token_used", "too_many", "nothing_to_post",
                                         "banned",     "invalid",  "database_unavailable"};
  for (size_t i = 0; i < posts_.size(); ++i)
    line(std::string("quillmere_posts_total{result=\"") + kReasons[i] + "\"} " +
         std::to_string(posts_[i]));
  line("# HELP quillmere_database_errors_total Requests the database could not answer in time.");
  line("# TYPE quillmere_database_errors_total counter");
  line("quillmere_database_errors_total " + std::to_string(databaseErrors_));
  return out;
}

}  // namespace scores
