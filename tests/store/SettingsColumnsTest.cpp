// The column table and schema.sql describe the same Settings table, so a column cannot be added,
// dropped or retyped in one of them only.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/SettingsColumns.h"
#include "support/SchemaDatabase.h"

namespace {

struct DeclaredColumn {
  std::string name, type;
  bool notNull;
};

// Reads through a connection of its own, in the order the schema declares the columns. A missing
// table gives no rows and no error, so the result is empty and the comparison then reports every
// column of the table as missing.
std::vector<DeclaredColumn> DeclaredColumns(const std::string& file) {
  std::vector<DeclaredColumn> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA table_info(Settings);", -1, &st, nullptr), SQLITE_OK);
  // SQLite's text pointers last only until the next step, so each name and type is copied into a
  // string here.
  while (sqlite3_step(st) == SQLITE_ROW)
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                   sqlite3_column_int(st, 3) != 0});
  // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is still open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Every way the Settings table of the database and the column table differ, one line each.
std::vector<std::string> Disagreements(const std::string& file) {
  std::vector<std::string> out;
  std::vector<DeclaredColumn> declared = DeclaredColumns(file);
  for (size_t i = 0; i < declared.size(); ++i) {
    const DeclaredColumn& d = declared[i];
    const store::SettingsColumn* c = store::FindSettingsColumn(d.name);
    if (!c) {
      out.push_back(d.name + " is not in the column table");
      continue;
    }
    if (d.name != c->name) out.push_back(d.name + " is spelled " + c->name + " in the table");
    // Letter case in a type means nothing to SQL, but the length counts: TEXT(300) against
    // TEXT(255) is a difference.
    if (strcasecmp(d.type.c_str(), store::DeclaredType(*c).c_str()) != 0)
      out.push_back(d.name + " is " + d.type + ", the table says " + store::DeclaredType(*c));
    // The two flags have opposite senses, so equal values are the disagreement. Keys are left out
    // because SQLite flags one as not null only where the schema spells out NOT NULL.
    if (c->type != store::ColumnType::Key && c->nullable == d.notNull)
      out.push_back(d.name + (d.notNull ? " may not be" : " may be") + " null");
    // The size test comes first so that extra columns in the database never index past the table's
    // end.
    if (i >= store::kSettingsColumns.size() || store::kSettingsColumns[i].name != c->name)
      out.push_back(d.name + " stands elsewhere in the table");
  }
  // The loop above walks only what the database has, so a column it lacks shows up only from this
  // side. Ignoring case keeps a misspelled name from being reported as missing too.
  for (const store::SettingsColumn& c : store::kSettingsColumns) {
    bool found = false;
    for (const DeclaredColumn& d : declared)
      found = found || strcasecmp(d.name.c_str(), c.name) == 0;
    if (!found) out.push_back(std::string(c.name) + " is not in the database");
  }
  return out;
}

// Changes the first match only. A pattern that is not found fails the test, so a reworded schema
// cannot leave a case quietly checking unaltered text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(SettingsColumns, TheTableAndTheSchemaAgree) {
  support::SchemaDatabase t;
  std::vector<std::string> found = Disagreements(t.File());
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
  // A column listed twice at the table's end would pass the comparison; the count catches it.
  EXPECT_EQ(DeclaredColumns(t.File()).size(), store::kSettingsColumns.size());
}

// The check itself sees each kind of drift, on a table made from an altered schema.
TEST(SettingsColumns, ADriftBetweenTableAndSchemaIsSeen) {
  std::ifstream in(QM_SCHEMA_FILE);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string schema = ss.str();
  struct Case {
    const char* what;
    std::string schema;
    const char* expected;
  } cases[] = {
      {"a column added",
       Replaced(schema, "  BoxSize INTEGER DEFAULT 150000\n",
                "  BoxSize INTEGER DEFAULT 150000,\n  Extra INTEGER DEFAULT 0\n"),
       "Extra is not in the column table"},
      {"a column dropped", Replaced(schema, "  LocZ DOUBLE DEFAULT 0,\n", ""),
       "LocZ is not in the database"},
      {"a 16-bit column widened", Replaced(schema, "GainMode SMALLINT", "GainMode INTEGER"),
       "GainMode is INTEGER, the table says SMALLINT"},
      {"a text lengthened", Replaced(schema, "Score2nd TEXT(255)", "Score2nd TEXT(300)"),
       "Score2nd is TEXT(300), the table says TEXT(255)"},
      {"a column made not null", Replaced(schema, "LocX DOUBLE", "LocX DOUBLE NOT NULL"),
       "LocX may not be null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::SchemaDatabase t;
    t.Exec("DROP TABLE Settings;" + c.schema);
    std::vector<std::string> found = Disagreements(t.File());
    // One drift can give several lines: without LocZ, BoxSize moves up a place and is reported as
    // standing elsewhere too. So the expected line need only be among those found.
    EXPECT_NE(std::find(found.begin(), found.end(), c.expected), found.end())
        << testing::PrintToString(found);
  }
}
