// A score database in one SQLite file.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "scores/Database.h"

namespace scores {

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(std::string path);
  Dialect Kind() const override { return Dialect::Sqlite; }
  std::unique_ptr<Connection> Connect() override;
  std::string Describe() const override { return path_; }

 private:
  std::string path_;
  std::atomic<bool> mayCreate_{true};
  // One writer of this process at a time: SQLite's own busy wait sleeps in steps of milliseconds,
  // which is for writers of other processes only.
  std::mutex writer_;
};

}  // namespace scores
