// Databases made from the shipped schema, for tests.
#include "SchemaDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace support {

// Builds a throwaway SQLite file from the schema script and lets a test read or change it from
// outside the code under test. Exec, Dump, Count and Column work on short-lived connections of
// their own and share only the file's path, so a read sees whatever was last committed there.
// Reads come back as text or a number, with a marker where there is no row; Exec reports a failure
// through gtest. HeldDatabase does the reverse and keeps one connection in an open exclusive
// transaction until it is released.
SchemaDatabase::SchemaDatabase() : folder_(dir_.Str() + "/"), file_(folder_ + "Quillmere.mdb") {
  std::ifstream in(QM_SCHEMA_FILE);
  std::ostringstream ss;
  ss << in.rdbuf();
  Exec(ss.str());
}

void SchemaDatabase::Exec(const std::string& sql) const {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // Copied before sqlite3_free takes the message away. The check itself waits until the connection
  // is closed, because a failing ASSERT_EQ returns at once.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg << " in " << sql;
}

std::string SchemaDatabase::Dump() const {
  sqlite3* db = nullptr;
  sqlite3_open(file_.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM Settings WHERE ID=1", -1, &st, nullptr);
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      out += sqlite3_column_name(st, c);
      out += "=";
      // Read before sqlite3_column_text, whose conversion may change what the type call reports.
      // The codes are SQLite's own, so a NULL prints as 5.
      int type = sqlite3_column_type(st, c);
      out += std::to_string(type) + ":";
      if (type == SQLITE_FLOAT) {
        // Every digit: SQLite's own text of a double drops the last ones.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(st, c));
        out.append(buf, r.ptr);
      } else {
        const unsigned char* t = sqlite3_column_text(st, c);
        out += t ? reinterpret_cast<const char*>(t) : "<null>";
      }
      out += "\n";
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

long SchemaDatabase::Count(const std::string& where) const {
  sqlite3* db = nullptr;
  sqlite3_open(file_.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM Settings WHERE " + where).c_str(), -1, &st,
                     nullptr);
  // -1 means the query gave no row at all, which a count of zero matches can't be confused with.
  long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

std::string SchemaDatabase::Column(const std::string& column) const {
  sqlite3* db = nullptr;
  sqlite3_open(file_.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  std::string sql = "SELECT " + column + " FROM Settings WHERE ID=1";
  std::string out = "<no row>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out = t ? reinterpret_cast<const char*>(t) : "<null>";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

HeldDatabase::HeldDatabase(const std::string& file) {
  sqlite3_open(file.c_str(), &db_);
  EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
}

HeldDatabase::~HeldDatabase() { Release(); }

void HeldDatabase::Release() {
  // The destructor calls this again after an explicit release, so the second call must do nothing.
  if (!db_) return;
  sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace support
