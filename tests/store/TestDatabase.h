// Test fixture helper: a temp folder holding a database made from the shipped schema.
#pragma once
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/RuntimeError.h"

class TestDatabase {
 public:
  TestDatabase() {
    char tmpl[] = "/tmp/qm_store_XXXXXX";
    dir_ = mkdtemp(tmpl);
    folder_ = dir_ + "/";
    file_ = folder_ + "Quillmere.mdb";
    std::ifstream in(QM_SCHEMA_FILE);
    std::ostringstream ss;
    ss << in.rdbuf();
    Exec(ss.str());
  }
  ~TestDatabase() { std::filesystem::remove_all(dir_); }

  const std::string& Folder() const { return folder_; }
  const std::string& File() const { return file_; }

  // Runs SQL straight on the file, outside the code under test.
  void Exec(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg << " in " << sql;
  }

  // The whole record with ID 1, one "column=value" per column, for before/after comparisons.
  std::string Dump() const {
    sqlite3* db = nullptr;
    sqlite3_open(file_.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Settings WHERE ID=1", -1, &st, nullptr);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        out += sqlite3_column_name(st, c);
        out += "=";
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

  long Count(const std::string& where = "1") const {
    sqlite3* db = nullptr;
    sqlite3_open(file_.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM Settings WHERE " + where).c_str(), -1, &st,
                       nullptr);
    long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }

 private:
  std::string dir_, folder_, file_;
};

// Expects `f` to raise a RuntimeError with `number`.
template <class F>
void ExpectError(int number, F&& f) {
  try {
    f();
    ADD_FAILURE() << "expected error " << number << ", nothing raised";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, number) << e.description;
  }
}
