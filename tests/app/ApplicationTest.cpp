// The Application class: its values and the property table the bus publishes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Application.h"

namespace {

// The low 32 bits of where the running executable's first mapping starts, as the kernel lists it.
int32_t ExecutableStartFromMaps() {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // The path closes a line of the maps list, so the line's end is compared. The length test
    // comes first because the unsigned subtraction would wrap on a line shorter than the path.
    if (line.size() < exe.size() || line.compare(line.size() - exe.size(), exe.size(), exe) != 0)
      continue;
    // Parsing stops at the "-" between the start and end addresses, so "55d01234a000-55d01234b000
    // r--p" yields 0x55d01234a000.
    uint64_t start = std::strtoull(line.c_str(), nullptr, 16);
    // The kernel lists mappings by rising address, so the first match is the lowest one. The cut
    // to 32 bits turns 0x55d01234a000 into 0x1234a000, and the result is negative when bit 31 is
    // set.
    return static_cast<int32_t>(static_cast<uint32_t>(start));
  }
  ADD_FAILURE() << "no mapping of " << exe;
  return 0;
}

TEST(Application, VersionTextsAreTheProgramsOwn) {
  app::Application a;
  const std::pair<std::string, std::string> cases[] = {
      {a.AppMajor(), "1"},          {a.AppMinor(), "1"},
      {a.AppRevision(), "0"},       {a.AppProductName(), "Quillmere"},
      {a.AppTitle(), "Quillmere"},  {a.AppFileDescription(), ""},
      {a.AppLegalTrademarks(), ""},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // The maker's texts: present, and plain enough for any reader (the bus takes UTF-8 only).
  for (const std::string& text : {a.AppComments(), a.AppCompanyName(), a.AppLegalCopyright()}) {
    EXPECT_FALSE(text.empty());
    // Printable ASCII runs from 0x20 to 0x7E, and such text is valid UTF-8 as it stands.
    for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << text;
  }
}

TEST(Application, IdentityIsReadFromTheProcessOnEachCall) {
  app::Application a;
  EXPECT_EQ(a.AppProcessId(), getpid());
  EXPECT_EQ(a.AppThreadId(), gettid());
  int32_t other = 0, otherTid = 0;
  // Both ids are taken on the second thread, so an id remembered from the calls above would fail
  // the comparison. The join ends that thread before its results are read, which is why they need
  // no lock.
  std::thread([&] {
    other = a.AppThreadId();
    otherTid = gettid();
  }).join();
  EXPECT_EQ(other, otherTid);
  EXPECT_NE(other, a.AppThreadId());
  EXPECT_EQ(a.AppHInstance(), ExecutableStartFromMaps());
  // Equality alone would also hold if both sides were 0, which is what the helper returns when it
  // finds no mapping.
  EXPECT_NE(a.AppHInstance(), 0);
}

TEST(Application, PropertiesComeInTheInterfacesOrderWithTheirTypes) {
  app::Application a;
  struct Want {
    const char* name;
    // The order matters: index() is compared with that of the property's reader below, so the
    // integer stands first and the text second in both.
    std::variant<int32_t, std::string> value;
  };
  const Want want[] = {
      {"AppProcessId", a.AppProcessId()},
      {"AppThreadId", a.AppThreadId()},
      {"AppHInstance", a.AppHInstance()},
      {"AppComments", a.AppComments()},
      {"AppCompanyName", a.AppCompanyName()},
      {"AppFileDescription", std::string()},
      {"AppLegalCopyright", a.AppLegalCopyright()},
      {"AppLegalTrademarks", std::string()},
      {"AppMajor", std::string("1")},
      {"AppMinor", std::string("1")},
      {"AppProductName", std::string("Quillmere")},
      {"AppRevision", std::string("0")},
      {"AppTitle", std::string("Quillmere")},
  };
  std::vector<platform::BusProperty> props = app::ApplicationProperties();
  // A fatal check, because the loop runs over props and uses the same index into want.
  ASSERT_EQ(props.size(), std::size(want));
  for (size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(props[i].Name, want[i].name);
    // Fatal as well: with different kinds, the std::get calls below would throw instead of
    // reporting which property is wrong.
    ASSERT_EQ(props[i].Read.index(), want[i].value.index()) << "integer or text";
    if (auto* number = std::get_if<std::function<int32_t()>>(&props[i].Read)) {
      EXPECT_EQ((*number)(), std::get<int32_t>(want[i].value));
    } else {
      EXPECT_EQ(std::get<std::function<std::string()>>(props[i].Read)(),
                std::get<std::string>(want[i].value));
    }
  }
}

// Without a session bus the game is not published and runs on: its pump neither fails nor wakes
// early for it.
TEST(Application, PublishingWithoutABusGivesNothing) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  std::string keep = saved ? saved : "";
  // No socket exists at this path, so connecting fails even on a machine that has a session bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmere-bus", 1);
  platform::EventPump pump;
  {
    // The inner block destroys the published object before the pump, so the last PumpEvents runs
    // on a pump that has outlived it.
    app::PublishedApplication published(pump);
    // Polls up to 500 times with 10 ms between, about 5 seconds, and leaves as soon as the attempt
    // has settled.
    for (int i = 0; i < 500 && !published.Settled(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(published.Settled());
    pump.PumpEvents();
    EXPECT_EQ(published.Object(), nullptr);
    EXPECT_FALSE(published.WantsPromptService());
    EXPECT_NO_THROW(pump.PumpEvents());
  }
  EXPECT_NO_THROW(pump.PumpEvents());
  // Here saved is only tested for null, its text coming from the copy. A variable that was unset
  // is removed again, since an empty value would not be the same state for later tests.
  if (saved) {
    setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace
