// The connection's absorbed errors, recordset positioning and bound values on a real file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/toolkit/RuntimeError.h"
#include "store/clsDBConnection.h"
#include "support/ExpectError.h"
#include "support/SchemaDatabase.h"

using support::ExpectError;

using store::clsDBConnection;
using store::Recordset;

namespace {

// Drives clsDBConnection against a database file from the fixture and checks answers, recordset
// state and reported errors. A failing query does not throw: it answers false and passes a number
// to the DBError callback, which Errors collects so that a test can count the reports. Recordset
// access and rsEnd do raise, and those cases go through ExpectError. To see what the file holds
// after a statement, tests ask the fixture rather than the connection alone.
struct Errors {
  std::vector<int32_t> numbers;
  void Attach(clsDBConnection& db) {
    // The callback captures this, so the Errors object must stay where it is for as long as the
    // connection may report.
    db.DBError = [this](int32_t n, const std::string&) { numbers.push_back(n); };
  }
};

}  // namespace

TEST(clsDBConnection, MissingFileStaysClosedAndCreatesNothing) {
  support::SchemaDatabase t;
  std::string missing = t.Folder() + "none.mdb";
  clsDBConnection db(missing);
  Errors errors;
  errors.Attach(db);
  EXPECT_EQ(db.State(), 0);

  std::shared_ptr<Recordset> rs;
  EXPECT_FALSE(db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=1;"));
  // Even a failed query leaves a recordset object behind, in the closed state 0, so callers can
  // test State() without a null check.
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->State(), 0);
  EXPECT_FALSE(db.dbQuery("DELETE FROM Settings;"));
  EXPECT_EQ(errors.numbers.size(), 2u);
  struct stat st;
  EXPECT_NE(stat(missing.c_str(), &st), 0) << "a missing database must not be created";
}

TEST(clsDBConnection, BadSqlIsAbsorbedAndReported) {
  support::SchemaDatabase t;
  clsDBConnection db(t.File());
  Errors errors;
  errors.Attach(db);
  std::shared_ptr<Recordset> rs;
  const char* bad[] = {"SELEC * FROM Settings", "SELECT Nope FROM Settings", ""};
  for (const char* sql : bad) {
    SCOPED_TRACE(sql);
    // Both rsQuery and dbQuery run each text and must report once apiece, hence two more errors
    // per round. The empty text counts as an error too.
    size_t before = errors.numbers.size();
    EXPECT_FALSE(db.rsQuery(rs, sql));
    EXPECT_EQ(rs->State(), 0);
    EXPECT_FALSE(db.dbQuery(sql));
    EXPECT_EQ(errors.numbers.size(), before + 2);
  }
}

TEST(clsDBConnection, EmptyResultIsOpenAtItsEnd) {
  support::SchemaDatabase t;
  clsDBConnection db(t.File());
  std::shared_ptr<Recordset> rs;
  EXPECT_TRUE(db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=2;"));
  EXPECT_EQ(rs->State(), 1);
  EXPECT_TRUE(clsDBConnection::rsEnd(rs));
  // An empty result is open but has no current record, so reading a field raises 3021 rather than
  // yielding a null value.
  ExpectError(3021, [&] { rs->Fields("ScreenWidth"); });
}

TEST(clsDBConnection, ReopeningARecordsetClosesItFirst) {
  support::SchemaDatabase t;
  t.Exec("INSERT INTO Settings (ID, ScreenWidth) VALUES (2, 640);");
  clsDBConnection db(t.File());
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=1;"));
  EXPECT_EQ(rs->Fields("ScreenWidth").ToLong(), 1024);
  ASSERT_TRUE(db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=2;"));
  EXPECT_EQ(rs->Fields("ScreenWidth").ToLong(), 640);
  // A count of 1 shows that the second query replaced the first result instead of adding to it.
  EXPECT_EQ(rs->RecordCount(), 1);

  // Closed but kept: the same object serves the next query.
  clsDBConnection::rsClose(rs, false);
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->State(), 0);
  EXPECT_TRUE(db.rsQuery(rs, "SELECT ScreenWidth FROM Settings ORDER BY ID;"));
  EXPECT_EQ(rs->RecordCount(), 2);
  // With true the pointer itself is reset, and rsEnd then raises 91 for the null recordset.
  clsDBConnection::rsClose(rs, true);
  EXPECT_FALSE(rs);
  ExpectError(91, [&] { clsDBConnection::rsEnd(rs); });
}

TEST(clsDBConnection, StatementsSucceedButAnswerFalse) {
  support::SchemaDatabase t;
  clsDBConnection db(t.File());
  Errors errors;
  errors.Attach(db);
  // The false here is no failure: success shows in the absence of reported errors and in the
  // changed record.
  EXPECT_FALSE(db.dbQuery("UPDATE Settings SET Score1=? WHERE ID=1;", {41}));
  EXPECT_TRUE(errors.numbers.empty());
  EXPECT_EQ(t.Count("Score1=41"), 1);
}

TEST(clsDBConnection, BoundTextsCannotChangeTheStatement) {
  support::SchemaDatabase t;
  clsDBConnection db(t.File());
  std::string hostile = "x'; DELETE FROM Settings; --";
  // Pasted into the SQL, the quote in this text would end the literal and let the DELETE follow;
  // as a bound value it is stored and matched whole.
  db.dbQuery("UPDATE Settings SET Score1st=? WHERE ID=1;", {hostile});
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(db.rsQuery(rs, "SELECT * FROM Settings WHERE Score1st=?;", {hostile}));
  ASSERT_FALSE(clsDBConnection::rsEnd(rs));
  EXPECT_EQ(rs->Fields("Score1st").ToText(), hostile);
  EXPECT_EQ(t.Count(), 1);
}

TEST(clsDBConnection, OnlyOneStatementEverRuns) {
  support::SchemaDatabase t;
  clsDBConnection db(t.File());
  Errors errors;
  errors.Attach(db);
  db.dbQuery("UPDATE Settings SET Score1=5 WHERE ID=1; DELETE FROM Settings;");
  EXPECT_EQ(errors.numbers.size(), 1u);
  EXPECT_EQ(t.Count(), 1);
  // Zero matches mean that even the first, valid UPDATE was not run before the text was refused.
  EXPECT_EQ(t.Count("Score1=5"), 0) << "a text of two statements is refused as a whole";
}

TEST(clsDBConnection, ValuesReadBackWithTheirTypes) {
  support::SchemaDatabase t;
  t.Exec("UPDATE Settings SET WireFrame=True, LocY=NULL, FogColor=255.5 WHERE ID=1;");
  clsDBConnection db(t.File());
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=1;"));
  EXPECT_TRUE(rs->Fields("WireFrame").IsBool());
  // The lower-case name finds the same column, so field lookup ignores case.
  EXPECT_EQ(rs->Fields("wireframe").ToText(), "True");
  EXPECT_EQ(rs->Fields("SoundEnabled").ToText(), "True");
  EXPECT_TRUE(rs->Fields("LocY").IsNull());
  EXPECT_EQ(rs->Fields("FogColor").ToDouble(), 255.5);
  EXPECT_EQ(rs->Fields("RenderDevice").ToText(), "OpenGL");
  ExpectError(3265, [&] { rs->Fields("NoSuchColumn"); });
  rs->Close();
  // The column exists, but a closed recordset raises 3704, distinct from the 3265 for an unknown
  // name on an open one.
  ExpectError(3704, [&] { rs->Fields("ID"); });
  ExpectError(3704, [&] { clsDBConnection::rsEnd(rs); });
}
