// The shared helpers themselves: a helper that cleans up too much, too little or never fails would
// make every test that leans on it wrong without a sign.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/toolkit/RuntimeError.h"
#include "support/ExpectError.h"
#include "support/SchemaDatabase.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Proves that the shared helpers do their work and also fail when they should. The folder tests
// let two folders go out of scope and then look at what is left on disk; the database tests change
// the one record and read it back through the text helpers. Where a helper has to fail a test,
// gtest-spi catches that failure and checks its text, so that the run itself still passes.
TEST(TempDir, EachIsNewAndGoesWithItsContentsButNotWhatTheyPointTo) {
  support::TempDir outside("qm_support_outside");
  std::ofstream(outside / "keep.txt") << "keep";
  fs::path first, second;
  {
    support::TempDir a("qm_support"), b("qm_support");
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(first.filename().string().rfind("qm_support_", 0), 0u) << first;
    EXPECT_EQ(a.Str(), first.string());
    EXPECT_EQ(a / "x", first / "x");
    fs::create_directories(a / "Data" / "sounds");
    std::ofstream(a / "Data" / "sounds" / "halt.wav") << "x";
    fs::create_directory_symlink(outside.Path(), a / "link");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "removal followed a link out of the folder";
}

TEST(SchemaDatabase, HoldsTheShippedSchemaWithTheOneRecord) {
  support::SchemaDatabase db;
  EXPECT_EQ(db.Folder().back(), '/');
  EXPECT_EQ(db.File(), db.Folder() + "Quillmere.mdb");
  EXPECT_TRUE(fs::is_regular_file(db.File()));
  EXPECT_EQ(db.Count(), 1);
  EXPECT_EQ(db.Column("ID"), "1");
  db.Exec("UPDATE Settings SET ScreenWidth=NULL WHERE ID=1;");
  EXPECT_EQ(db.Column("ScreenWidth"), "<null>");
  // 5 is SQLite's type code for NULL. The line breaks on both sides tie the match to one whole
  // line of the dump, so a longer column name ending the same way can't satisfy it.
  EXPECT_NE(db.Dump().find("\nScreenWidth=5:<null>\n"), std::string::npos) << db.Dump();
  db.Exec("DELETE FROM Settings;");
  EXPECT_EQ(db.Column("ID"), "<no row>");
  EXPECT_EQ(db.Dump(), "");
}

TEST(SchemaDatabase, BadSqlFailsTheTest) {
  // The macro runs its statement inside a static function, which can't see local variables, hence
  // the temporary database.
  EXPECT_FATAL_FAILURE(support::SchemaDatabase().Exec("UPDATE Nowhere SET x=1;"), "Nowhere");
}

TEST(ExpectError, PassesOnlyForTheNumberRaised) {
  support::ExpectError(53, [] { platform::Raise(53); });
  EXPECT_NONFATAL_FAILURE(support::ExpectError(53, [] {}), "nothing raised");
  EXPECT_NONFATAL_FAILURE(support::ExpectError(53, [] { platform::Raise(5, "wrong one"); }),
                          "wrong one");
  EXPECT_EQ(support::ErrorNumber([] { platform::Raise(94); }), 94);
  // 0 is the answer when nothing is raised.
  EXPECT_EQ(support::ErrorNumber([] {}), 0);
}

}  // namespace
