// The program's one door to the settings database: queries and statements that never throw.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/Recordset.h"
#include "store/Variant.h"
#include "store/WaitClock.h"

struct sqlite3;

namespace store {

// Opens `dbFile` (a SQLite file) read-write when created and closes it when destroyed. A missing
// file is never created: the connection then stays closed and every query fails quietly.
// rsQuery and dbQuery absorb every database error: they raise DBError (if set) and answer false.
// Values go in as bound parameters ("?" placeholders), never pasted into the SQL text.
// A text holding more than one statement is refused as a whole.
// Failure descriptions carry the database's own message and the file, e.g.
// "database is locked (/games/Quillmere/Quillmere.mdb)"; a recordset left closed by a failed
// query keeps that text for its 3704.
class clsDBConnection {
 public:
  explicit clsDBConnection(std::string dbFile);
  ~clsDBConnection();
  clsDBConnection(const clsDBConnection&) = delete;
  clsDBConnection& operator=(const clsDBConnection&) = delete;

  // 0 closed, 1 open.
  int State() const { return db_ ? 1 : 0; }

  // Runs `sql` into `rs` (created when empty; closed first when still open). True when `rs` is
  // open afterwards: a query that returns rows, at its first row; statements leave it closed.
  bool rsQuery(std::shared_ptr<Recordset>& rs, const std::string& sql,
               const std::vector<Variant>& params = {});
  // Runs `sql` into a recordset of its own and drops it. True only when that recordset was open,
  // so a successful UPDATE, INSERT or DELETE answers false; use DBError to see failures.
  bool dbQuery(const std::string& sql, const std::vector<Variant>& params = {});

  // Eof or Bof of `rs`. Raises 91 on an empty pointer and 3704 on a closed recordset.
  static bool rsEnd(const std::shared_ptr<Recordset>& rs);
  // Closes `rs` if it is open; with SetNothing true the caller's pointer becomes empty.
  static void rsClose(std::shared_ptr<Recordset>& rs, bool SetNothing);

  // One statement with its bound values.
  struct Statement {
    std::string sql;
    std::vector<Variant> params;
  };
  // Runs `statements` in one transaction: all of them or, on the first failure, none. False with
  // the failure's description in `why` (also raised through DBError).
  bool RunAllOrNone(const std::vector<Statement>& statements, std::string& why);

  // How long a statement waits for another program's lock before it fails as busy.
  void SetBusyWait(int milliseconds);
  // Where that wait reads its time and sleeps (not owned); the steady clock unless set.
  void SetWaitClock(const WaitClock& clock) { waitClock_ = &clock; }

  // The database file this connection works on.
  const std::string& File() const { return file_; }

  // A scratch database in memory made from `schemaSql` (the shipped schema: what a new record
  // holds); closed when the schema cannot be run.
  static std::unique_ptr<clsDBConnection> FromSchema(const std::string& schemaSql);

  // Raised for every absorbed failure. Nothing in the game handles it; tests and the restore do.
  std::function<void(int32_t Number, const std::string& Description)> DBError;

 private:
  bool OpenConnection();
  // Runs one statement; fills rs when it returns rows. Throws platform::RuntimeError on failure.
  void Run(Recordset& rs, const std::string& sql, const std::vector<Variant>& params);
  void Report(int32_t number, const std::string& description);
  [[noreturn]] void RaiseSqlite(int rc) const;
  // SQLite's busy handler: tries again after steps of 1 to 100 ms until the wait is used up.
  static int OnBusy(void* self, int tries);

  std::string file_;
  std::string openFailure_;  // why the connection could not open
  int busyWaitMs_ = 2000;
  const WaitClock* waitClock_ = nullptr;
  std::chrono::steady_clock::time_point busySince_;
  sqlite3* db_ = nullptr;
};

// Catches the failures `db` absorbs while the watch lives and keeps the first one's description.
// DBError still reaches the handler set before, and is given back when the watch ends.
class FailureWatch {
 public:
  explicit FailureWatch(clsDBConnection& db);
  ~FailureWatch();
  FailureWatch(const FailureWatch&) = delete;
  FailureWatch& operator=(const FailureWatch&) = delete;
  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }
  // The first failure's number (SQLite's result code for the database's own failures).
  int32_t Number() const { return number_; }

 private:
  clsDBConnection& db_;
  std::function<void(int32_t, const std::string&)> previous_;
  bool failed_ = false;
  int32_t number_ = 0;
  std::string reason_;
};

}  // namespace store
