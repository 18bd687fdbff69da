// The program folder's lock: one game or writing switch at a time.
#include <gtest/gtest.h>

#include <optional>

#include "platform/RuntimeError.h"
#include "store/ProgramLock.h"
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
