// The program folder's lock: one game or writing switch at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "platform/toolkit/RuntimeError.h"
#include "store/ProgramLock.h"
#include "support/FifoUnblocker.h"
#include "support/SchemaDatabase.h"

TEST(ProgramLock, OneHolderAtATimeAndFreeAgainWhenItEnds) {
  support::SchemaDatabase t;
  std::optional<store::ProgramLock> first(std::in_place, t.File());
  EXPECT_TRUE(first->Taken());
  EXPECT_EQ(first->LockFile(), t.Folder() + "Quillmere.lock");
  {
    store::ProgramLock second(t.File());
    EXPECT_FALSE(second.Taken());
  }
  try {
    store::ProgramLock::Require(t.File());
    ADD_FAILURE() << "a held lock must be refused";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, 70);
    EXPECT_NE(e.description.find("already running"), std::string::npos) << e.description;
    EXPECT_NE(e.description.find(t.Folder() + "Quillmere.lock"), std::string::npos)
        << e.description;
  }
  first.reset();
  store::ProgramLock again = store::ProgramLock::Require(t.File());
  EXPECT_TRUE(again.Taken());
  store::ProgramLock moved(std::move(again));
  EXPECT_FALSE(store::ProgramLock(t.File()).Taken()) << "a moved lock is still held";
}

// The lock file deleted under a running game (or by a script cleaning up): the database file's own
// lock still keeps a second game and a reset out.
TEST(ProgramLock, DeletingTheLockFileDoesNotLetASecondGameIn) {
  support::SchemaDatabase t;
  store::ProgramLock first = store::ProgramLock::Require(t.File());
  ASSERT_EQ(std::remove((t.Folder() + "Quillmere.lock").c_str()), 0);
  try {
    store::ProgramLock::Require(t.File());
    ADD_FAILURE() << "the database is still held by the first game";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, 70);
    EXPECT_NE(e.description.find(t.File()), std::string::npos) << e.description;
  }
}

// A lock file of the wrong kind is refused at once with its kind named, never waited on: a FIFO
// nobody writes (readable only, as another user's would be), a folder, a device.
TEST(ProgramLock, ALockFileOfTheWrongKindIsRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* kind;
  } cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0444), 0); }, "a FIFO"},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, "a folder"},
      {"device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::SchemaDatabase t;
    const std::string lockFile = t.Folder() + "Quillmere.lock";
    c.make(lockFile);
    support::FifoUnblocker unblock(lockFile);
    if (!c.kind) {
      // A link is never followed: the database's own lock guards alone.
      store::ProgramLock lock = store::ProgramLock::Require(t.File());
      EXPECT_EQ(lock.LockFile(), lockFile);
      EXPECT_FALSE(store::ProgramLock(t.File()).Taken());
      continue;
    }
    try {
      store::ProgramLock::Require(t.File());
      ADD_FAILURE() << "a lock file of the wrong kind must be refused";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrPathAccess);
      EXPECT_NE(e.description.find(lockFile + " is " + c.kind), std::string::npos)
          << e.description;
    }
  }
}
