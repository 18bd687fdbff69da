// A score database in one SQLite file.
#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "scores/Database.h"

namespace scores {

class SqliteDatabase : public Database {
 public:
  // `busyWait`: how long a statement waits for another writer before it gives up (a 503).
  SqliteDatabase(std::string path, std::chrono::milliseconds busyWait);
  Dialect Kind() const override { return Dialect::Sqlite; }
  std::unique_ptr<Connection> Connect() override;
  std::string Describe() const override { return path_; }

 private:
  std::string path_;
  std::atomic<bool> mayCreate_{true};
  // One writer of this process at a time: SQLite's own busy wait sleeps in steps of milliseconds,
  // which is for writers of other processes only.
  std::timed_mutex writer_;
  std::chrono::milliseconds busyWait_;
};

}  // namespace scores
