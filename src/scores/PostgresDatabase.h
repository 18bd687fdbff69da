// A score database in PostgreSQL, reached by a connection URL; several servers may share it.
#pragma once
#include <string>

#include "scores/Database.h"

namespace scores {

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(std::string url);
  Dialect Kind() const override { return Dialect::Postgres; }
  std::unique_ptr<Connection> Connect() override;
  std::string Describe() const override;

 private:
  std::string url_;
};

// The URL with any password replaced by "***", for logs and messages.
std::string WithoutPassword(const std::string& url);

}  // namespace scores
