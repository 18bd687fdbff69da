// The SQLite file: one connection per request at a time, WAL, statements prepared once each.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <map>
#include <mutex>

#include "scores/Database.h"
#include "scores/SqliteDatabase.h"

namespace scores {

namespace {

// Errors that mean the file is gone, full or unreadable, or held too long by another writer:
// the request gets a 503 and the connection is opened anew for the next one.
bool IsUnavailable(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, bool create, std::timed_mutex& writer,
                   std::chrono::milliseconds busyWait)
      : path_(path), writer_(writer), busyWait_(busyWait) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable("cannot open " + path + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait.count()));
    try {
      // WAL lets readers go on while one post writes; NORMAL syncs at checkpoints, so a post that
      // was acknowledged survives the process dying (not a power cut of the last moments).
      Execute("PRAGMA journal_mode=WAL");
      Execute("PRAGMA synchronous=NORMAL");
      Execute("PRAGMA foreign_keys=ON");
    } catch (...) {
      Close();
      throw;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
    }
  }
  ~SqliteConnection() override { Close(); }

  void Begin(Access access) override {
    if (access == Access::SingleRead) return;
    if (access == Access::Read) return Execute("BEGIN");
    writing_ = std::unique_lock(writer_, busyWait_);
    if (!writing_) throw StoreUnavailable("SQLite: another post held the file too long");
    try {
      Execute("BEGIN IMMEDIATE");
    } catch (...) {
      writing_ = {};
      throw;
    }
  }
  void Commit() override {
    if (sqlite3_get_autocommit(db_)) return;  // a single read ran without a transaction
    try {
      Execute("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
    writing_ = {};
  }
  void Rollback() noexcept override {
    if (db_ && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    writing_ = {};
  }

  Rows Run(const Statement& statement, std::span<const Param> params) override {
    sqlite3_stmt* stmt = Prepared(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      std::string name = "$";
      name += std::to_string(i + 1);
      int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;
      int rc = std::holds_alternative<int64_t>(params[i])
                   ? sqlite3_bind_int64(stmt, index, std::get<int64_t>(params[i]))
                   : sqlite3_bind_text(stmt, index, std::get<std::string>(params[i]).data(),
                                       static_cast<int>(std::get<std::string>(params[i]).size()),
                                       SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) Fail(rc, stmt);
    }
    Rows rows;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(rc, stmt);
      std::vector<std::optional<std::string>> columns;
      int n = sqlite3_column_count(stmt);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          columns.emplace_back();
        } else {
          const unsigned char* text = sqlite3_column_text(stmt, c);
          columns.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                           static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.emplace_back(std::move(columns));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rows;
  }

  void Execute(const std::string& sql) override {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string why = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      Throw(rc, why);
    }
  }

  bool Usable() const override {
    if (broken_ || !db_) return false;
    // A file renamed or deleted under a connection goes on working on the old inode, and what is
    // written there would be lost: the connection follows the name.
    struct stat st {};
    return stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  }

 private:
  sqlite3_stmt* Prepared(const Statement& statement) {
    auto found = statements_.find(statement.id);
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(rc, sqlite3_errmsg(db_));
    statements_.emplace(statement.id, stmt);
    return stmt;
  }

  [[noreturn]] void Fail(int rc, sqlite3_stmt* stmt) {
    std::string why = sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    Throw(rc, why);
  }

  [[noreturn]] void Throw(int rc, const std::string& why) {
    if (IsUnavailable(rc)) {
      broken_ = true;
      throw StoreUnavailable("SQLite: " + why);
    }
    throw std::runtime_error("SQLite: " + why);
  }

  void Close() {
    for (auto& [id, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  std::timed_mutex& writer_;
  std::chrono::milliseconds busyWait_;
  std::unique_lock<std::timed_mutex> writing_;
  sqlite3* db_ = nullptr;
  std::map<int, sqlite3_stmt*> statements_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool broken_ = false;
};

}  // namespace

SqliteDatabase::SqliteDatabase(std::string path, std::chrono::milliseconds busyWait)
    : path_(std::move(path)), busyWait_(busyWait) {}

std::unique_ptr<Connection> SqliteDatabase::Connect() {
  // Only the first connection may make the file: one that disappears later is an outage, and a
  // new empty file would hide it.
  auto connection =
      std::make_unique<SqliteConnection>(path_, mayCreate_.load(), writer_, busyWait_);
  mayCreate_ = false;
  return connection;
}

}  // namespace scores
