// The settings database on SQLite, with the connection's absorb-and-report error policy.
#include "store/clsDBConnection.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <thread>

#include "platform/toolkit/RuntimeError.h"

namespace store {

namespace {

// The steps SQLite's own busy timeout sleeps: short at first, for locks held a moment.
constexpr int kBusySteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// The number reaches DBError unchanged: SQLite's result code for database failures, 3709 for a
// closed connection.
[[noreturn]] void RaiseDb(int number, const std::string& description) {
  platform::Raise(number, "clsDBConnection", description);
}

// Decides whether the text after the first statement is empty in effect: "; ;" passes, while a
// second statement or even a trailing SQL comment does not.
bool OnlyBlanks(const char* p) {
  for (; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') return false;
  return true;
}

// Columns declared as booleans read back as True/False rather than as numbers.
bool IsBooleanColumn(sqlite3_stmt* st, int c) {
  // SQLite gives a declared type only for a result that comes straight from a table column. For an
  // expression such as COUNT(*) it is null, and the value stays a number.
  const char* decl = sqlite3_column_decltype(st, c);
  return decl && (strcasecmp(decl, "BOOLEAN") == 0 || strcasecmp(decl, "BOOL") == 0 ||
                  strcasecmp(decl, "BIT") == 0 || strcasecmp(decl, "YESNO") == 0);
}

// Goes by the type of the stored value, not of the column, so one column can yield different kinds
// from row to row. A null in a boolean column stays null.
Variant ColumnValue(sqlite3_stmt* st, int c) {
  switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER: {
      int64_t v = sqlite3_column_int64(st, c);
      if (IsBooleanColumn(st, c)) return Variant(v != 0);
      return Variant(v);
    }
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(st, c));
    default: {
      // The text is fetched before its size, so that the size is that of the UTF-8 form. Blobs
      // come this way too, and an empty one gives a null pointer with size 0.
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      int n = sqlite3_column_bytes(st, c);
      return Variant(std::string(t ? t : "", static_cast<size_t>(n)));
    }
  }
}

void Bind(sqlite3* db, sqlite3_stmt* st, int i, const Variant& v) {
  int rc;
  if (v.IsNull())
    rc = sqlite3_bind_null(st, i);
  else if (v.IsBool())
    rc = sqlite3_bind_int(st, i, v.ToBool() ? 1 : 0);
  else if (v.IsInteger())
    rc = sqlite3_bind_int64(st, i, static_cast<sqlite3_int64>(v.ToInt64()));
  else if (v.IsDouble())
    rc = sqlite3_bind_double(st, i, v.ToDouble());
  else {
    std::string t = v.ToText();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because t is gone before the
    // statement runs.
    rc = sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) RaiseDb(rc, sqlite3_errmsg(db));
}

}  // namespace

// A failure to open happens before anyone can have set DBError, so it is kept in openFailure_ and
// told by each later query through error 3709.
clsDBConnection::clsDBConnection(std::string dbFile) : file_(std::move(dbFile)) {
  OpenConnection();
}

clsDBConnection::~clsDBConnection() {
  if (db_) sqlite3_close_v2(db_);
}

void clsDBConnection::Report(int32_t number, const std::string& description) {
  if (DBError) DBError(number, description);
}

// SQLite calls this while a lock is in its way, with tries counting from 0 for each wait.
// Answering 0 gives up and the statement fails as busy; 1 tries again. With the default 2000 ms,
// the first eleven sleeps add up to 228 ms and the rest last 100 ms each; the final one is cut to
// the time left, 72 ms if nothing but the sleeps took time.
int clsDBConnection::OnBusy(void* self, int tries) {
  using std::chrono::milliseconds;
  auto& c = *static_cast<clsDBConnection*>(self);
  const WaitClock* clock = c.waitClock_;
  const auto now = clock ? clock->Now() : std::chrono::steady_clock::now();
  if (tries == 0) c.busySince_ = now;
  const auto left =
      milliseconds(c.busyWaitMs_) - std::chrono::duration_cast<milliseconds>(now - c.busySince_);
  if (left.count() <= 0) return 0;
  const milliseconds step =
      std::min(left, milliseconds(kBusySteps[std::min<size_t>(tries, std::size(kBusySteps) - 1)]));
  if (clock)
    clock->Sleep(step);
  else
    std::this_thread::sleep_for(step);
  return 1;
}

bool clsDBConnection::OpenConnection() {
  if (db_) return true;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. It holds the message, so it is read
    // first and closed after.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    openFailure_ = msg + " (" + file_ + ")";
    Report(rc, openFailure_);
    return false;
  }
  // Another program briefly holding the file is no failure.
  sqlite3_busy_handler(db, &clsDBConnection::OnBusy, this);
  // Set only once opening has succeeded, so a non-null db_ always means a usable connection.
  db_ = db;
  return true;
}

void clsDBConnection::RaiseSqlite(int rc) const {
  RaiseDb(rc, std::string(sqlite3_errmsg(db_)) + " (" + file_ + ")");
}

void clsDBConnection::Run(Recordset& rs, const std::string& sql,
                          const std::vector<Variant>& params) {
  if (!db_)
    RaiseDb(3709,
            "The connection cannot be used to perform this operation. It is either "
            "closed or invalid in this context: " +
                openFailure_);
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
  if (rc != SQLITE_OK) RaiseSqlite(rc);
  // Empty text or a lone comment prepares without error but gives no statement.
  if (!st) RaiseDb(SQLITE_MISUSE, "Command text was not set for the command object.");
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  if (tail && !OnlyBlanks(tail))
    RaiseDb(SQLITE_ERROR, "Characters found after end of SQL statement.");
  // SQLite would run with a missing value taken as null, so the count must match exactly.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(st))
    RaiseDb(SQLITE_RANGE, "Wrong number of parameters for the statement.");
  for (size_t i = 0; i < params.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), params[i]);

  int ncol = sqlite3_column_count(st);
  // All rows are gathered before rs is opened. A failure halfway, such as a lock, therefore leaves
  // rs closed and not partly filled, and the statement is finalised on return, so no open
  // recordset holds a read lock.
  std::vector<std::vector<Variant>> rows;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Variant> row;
    row.reserve(static_cast<size_t>(ncol));
    for (int c = 0; c < ncol; ++c) row.push_back(ColumnValue(st, c));
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) RaiseSqlite(rc);
  if (ncol == 0) return;  // a statement: no recordset
  std::vector<std::string> cols;
  for (int c = 0; c < ncol; ++c) cols.emplace_back(sqlite3_column_name(st, c));
  rs.OpenWith(std::move(cols), std::move(rows));
}

bool clsDBConnection::rsQuery(std::shared_ptr<Recordset>& rs, const std::string& sql,
                              const std::vector<Variant>& params) {
  if (!rs) rs = std::make_shared<Recordset>();
  bool result = false;
  std::optional<platform::RuntimeError> pending;
  try {
    if (rs->State() != 0) rs->Close();
  } catch (const platform::RuntimeError& e) {
    // A failed close does not stop the query. Only the last failure is kept, so one call reports
    // at most once.
    pending = e;
  }
  try {
    Run(*rs, sql, params);
  } catch (const platform::RuntimeError& e) {
    pending = e;
  }
  result = rs->State() != 0;
  if (!result && pending) rs->SetFailure(pending->description);
  try {
    // A query that found no rows is open but has no first row to move to.
    if (rs->State() != 0 && !rsEnd(rs)) rs->MoveFirst();
  } catch (const platform::RuntimeError& e) {
    pending = e;
  }
  // Reported last, when rs is already in its final state for the handler to see.
  if (pending) Report(pending->number, pending->description);
  return result;
}

bool clsDBConnection::dbQuery(const std::string& sql, const std::vector<Variant>& params) {
  auto rs = std::make_shared<Recordset>();
  bool result = false;
  try {
    Run(*rs, sql, params);
  } catch (const platform::RuntimeError& e) {
    Report(e.number, e.description);
  }
  result = rs->State() != 0;
  rsClose(rs, true);
  return result;
}

// OnBusy reads this afresh on every call; with 0 or less it gives up at once.
void clsDBConnection::SetBusyWait(int milliseconds) { busyWaitMs_ = milliseconds; }

// Success is judged by a FailureWatch, because dbQuery answers false for a statement that worked.
// An empty list just begins and commits.
bool clsDBConnection::RunAllOrNone(const std::vector<Statement>& statements, std::string& why) {
  bool failed;
  {
    FailureWatch watch(*this);
    // IMMEDIATE: the write lock is taken before the first statement, so a busy database fails
    // here rather than halfway through.
    dbQuery("BEGIN IMMEDIATE;");
    for (size_t i = 0; i < statements.size() && !watch.Failed(); ++i)
      dbQuery(statements[i].sql, statements[i].params);
    if (!watch.Failed()) dbQuery("COMMIT;");
    failed = watch.Failed();
    // Copied out before the watch ends, so a failing ROLLBACK below cannot replace the reason.
    why = watch.Reason();
  }
  // Autocommit is off only while a transaction is open. When BEGIN failed, or SQLite has already
  // rolled back by itself, there is nothing to undo and a ROLLBACK would only report another
  // failure.
  if (failed && db_ && !sqlite3_get_autocommit(db_)) dbQuery("ROLLBACK;");
  return !failed;
}

std::unique_ptr<clsDBConnection> clsDBConnection::FromSchema(const std::string& schemaSql) {
  auto c = std::make_unique<clsDBConnection>(":memory:");
  char* err = nullptr;
  // sqlite3_exec runs a whole script, whereas Run refuses more than one statement.
  if (c->db_ && sqlite3_exec(c->db_, schemaSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    c->openFailure_ = std::string(err ? err : "the schema could not be run") + " (the schema)";
    sqlite3_close_v2(c->db_);
    // With db_ null the connection counts as closed, and later queries fail with 3709 and the
    // schema's error.
    c->db_ = nullptr;
  }
  sqlite3_free(err);
  return c;
}

// The handler holds this watch's address and each watch gives back the handler it found, so
// watches on one connection must end in reverse order and before the connection does. A DBError
// set meanwhile is lost at the end.
FailureWatch::FailureWatch(clsDBConnection& db) : db_(db), previous_(db.DBError) {
  db_.DBError = [this](int32_t number, const std::string& description) {
    if (!failed_) reason_ = description, number_ = number;
    failed_ = true;
    if (previous_) previous_(number, description);
  };
}

FailureWatch::~FailureWatch() { db_.DBError = previous_; }

bool clsDBConnection::rsEnd(const std::shared_ptr<Recordset>& rs) {
  if (!rs) platform::Raise(platform::kErrObjectNotSet);
  return rs->Eof() || rs->Bof();
}

// Harmless on an empty pointer or a closed recordset. Other holders of the same recordset keep it,
// but find it closed.
void clsDBConnection::rsClose(std::shared_ptr<Recordset>& rs, bool SetNothing) {
  if (rs && rs->State() != 0) rs->Close();
  if (SetNothing) rs.reset();
}

}  // namespace store
