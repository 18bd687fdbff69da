// A score database in PostgreSQL, reached by a connection URL; several servers may share it.
#pragma once
#include <chrono>
#include <string>

#include "scores/Database.h"

namespace scores {

class PostgresDatabase : public Database {
 public:
  // `deadline` is each statement's timeout; the connection's own is about as long (libpq counts
  // whole seconds, 2 at least), and TCP keepalives find a database machine that went away.
  PostgresDatabase(std::string url, std::chrono::milliseconds deadline);
  Dialect Kind() const override { return Dialect::Postgres; }
  std::unique_ptr<Connection> Connect() override;
  std::string Describe() const override;

 private:
  std::string url_;          // as given, for Describe
  std::string connectWith_;  // with the deadlines added
};

// The URL with any password replaced by "***", for logs and messages.
std::string WithoutPassword(const std::string& url);

}  // namespace scores
