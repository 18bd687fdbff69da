// The two databases the score server stores in, behind one small interface: statements with bound
// parameters, run inside transactions, on connections that a pool hands to one request at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace scores {

// The database cannot be reached, is full or is gone: the request gets a 503, the server stays up
// and the connection is dropped so that the next request connects anew.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Param = std::variant<int64_t, std::string>;

// A result row: each column as text, or nothing for NULL.
class Row {
 public:
  explicit Row(std::vector<std::optional<std::string>> columns) : columns_(std::move(columns)) {}
  const std::string& Text(size_t i) const;
  int64_t Int(size_t i) const;
  bool IsNull(size_t i) const { return !columns_.at(i); }

 private:
  std::vector<std::optional<std::string>> columns_;
};
using Rows = std::vector<Row>;

enum class Dialect { Sqlite, Postgres };

enum class Access { SingleRead, Read, Write };

// A statement the program runs many times. Parameters are written $1, $2, ... in order of first
// use; `id` names its prepared form on a connection.
struct Statement {
  int id;
  const char* sql;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // A write takes the write lock at the start, so that two writers never deadlock; a single read
  // statement runs on its own, without a transaction's extra round trips.
  virtual void Begin(Access access) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual Rows Run(const Statement& statement, std::span<const Param> params) = 0;
  // A statement without parameters, run once (schema steps).
  virtual void Execute(const std::string& sql) = 0;
  // False once the connection can no longer be trusted (broken, or its file replaced).
  virtual bool Usable() const = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect Kind() const = 0;
  // Throws StoreUnavailable when the database cannot be reached.
  virtual std::unique_ptr<Connection> Connect() = 0;
  // Where it is, for the log: a file name, or a URL without its password.
  virtual std::string Describe() const = 0;
};

}  // namespace scores
