// A PostgreSQL 15 server of the test's own: initdb and pg_ctl in a temporary folder, run as an
// unprivileged user when the test runs as root (PostgreSQL refuses to run as root).
#pragma once
#include <memory>
#include <string>

namespace scores_test {

class PostgresCluster {
 public:
  // The cluster every test of this program shares, started on first use; null when PostgreSQL's
  // programs are not installed (`why` says so).
  static PostgresCluster* Shared(std::string& why);

  ~PostgresCluster();
  // A new, empty database; its URL.
  std::string NewDatabase();
  void Stop();
  void Start();
  // SIGSTOP (or SIGCONT) to the server and every process of it, as if its machine hung.
  void Pause(bool stop);

 private:
  PostgresCluster() = default;
  std::string Url(const std::string& database) const;
  std::string bin_, root_, data_, user_;
  int port_ = 0;
  int databases_ = 0;
};

}  // namespace scores_test
