// Objects published on a private session bus: read from another connection while the test serves
// them.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/system/BusObject.h"
#include "platform/system/Process.h"

namespace {

// Publishes objects on a private D-Bus daemon and checks what a client on a second connection gets
// back. The fixture starts the daemon and passes its address on through DBUS_SESSION_BUS_ADDRESS,
// so it must be set before Publish is called. Requests are answered only while the owner calls
// Service, so client code runs through WhileServing, which puts the reader on another thread and
// serves from the test's own. The last fixture test repeats this with oversized names, and one
// test without the fixture covers an unusable bus.
constexpr char kName[] = "net.quillmere.Test";
constexpr char kPath[] = "/Thing";
constexpr char kIface[] = "net.quillmere.Test.Thing";

// A dbus-daemon of the test's own, named by DBUS_SESSION_BUS_ADDRESS while it runs.
class PrivateBus : public testing::Test {
 protected:
  // The daemon prints its address to descriptor 1, which is the pipe, and the parent blocks until
  // that line arrives. If the program cannot be started, the child exits, the pipe closes and
  // fgets returns null, so the test is skipped instead of failing.
  void SetUp() override {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    daemon_ = fork();
    ASSERT_GE(daemon_, 0);
    if (daemon_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--print-address=1", static_cast<char*>(nullptr));
      // _exit, not exit: the forked child must not run the test program's exit handlers or flush
      // its copied output buffers.
      _exit(127);
    }
    // With the parent's copy of the write end open, fgets would never see end of file when the
    // daemon fails to start.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {};
    bool got = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!got) {
      StopDaemon();
      GTEST_SKIP() << "no dbus-daemon";
    }
    address_ = line;
    // Cuts the line ending. If nothing else was read, npos + 1 wraps to 0 and the whole string
    // goes.
    address_.erase(address_.find_last_not_of("\r\n") + 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    StopDaemon();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Can be called again, since the pid is cleared after the first stop: a test may stop the daemon
  // early and TearDown still runs. The guard also matters because kill with 0 or -1 would signal a
  // whole group of processes. waitpid reaps the child.
  void StopDaemon() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGKILL);
    waitpid(daemon_, nullptr, 0);
    daemon_ = 0;
  }

  // Runs `read` on a reader thread with its own connection while this thread serves `objects`,
  // as the game's pump does.
  template <typename F>
  auto WhileServing(std::initializer_list<platform::BusObject*> objects, F read) {
    // The connection is created, used and destroyed on the reader thread. An exception from `read`
    // is kept in the future and rethrown by get() on the test's thread.
    auto result = std::async(std::launch::async, [read, address = address_] {
      auto connection = sdbus::createSessionBusConnectionWithAddress(address);
      return read(*connection);
    });
    // The 1 ms wait paces the loop: each round that finds the reader unfinished serves every
    // object once.
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      for (platform::BusObject* o : objects) o->Service();
    return result.get();
  }

  // Blocks until the owner answers, so it belongs inside WhileServing; elsewhere it ends in a
  // timeout. The name is a parameter because an object may hold an instance name instead of kName.
  static sdbus::Variant Get(sdbus::IConnection& c, const std::string& name,
                            const std::string& prop) {
    auto proxy = sdbus::createProxy(c, name, kPath);
    return proxy->getProperty(prop).onInterface(kIface);
  }

  // 0 means there is no daemon to stop.
  pid_t daemon_ = 0;
  std::string address_;
};

// The Count getter keeps the `reads` pointer, so the counter must outlive the published object.
// Each read raises it first: the first answer is 1, the second 2.
std::vector<platform::BusProperty> Sample(std::atomic<int>* reads) {
  // Not in alphabetical order, so an interface sorted by name shows.
  return {
      {"Word", std::function<std::string()>([] { return std::string("quill"); })},
      {"Count", std::function<int32_t()>([reads] { return ++*reads; })},
      {"Thread", std::function<int32_t()>([] { return platform::ThreadId(); })},
  };
}

TEST_F(PrivateBus, PropertiesAreComputedOnEachReadOnThePumpingThread) {
  std::atomic<int> reads = 0;
  auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->BusName(), kName);
  EXPECT_TRUE(object->Published());
  struct Seen {
    int32_t first, second, thread, readerThread;
    std::string word;
  };
  Seen seen = WhileServing({object.get()}, [](sdbus::IConnection& c) {
    // Braces evaluate their items left to right, so the two Count reads fill `first` and `second`
    // in that order.
    return Seen{Get(c, kName, "Count").get<int32_t>(), Get(c, kName, "Count").get<int32_t>(),
                Get(c, kName, "Thread").get<int32_t>(), platform::ThreadId(),
                Get(c, kName, "Word").get<std::string>()};
  });
  EXPECT_EQ(seen.first, 1);
  EXPECT_EQ(seen.second, 2);
  EXPECT_EQ(seen.thread, platform::ThreadId());
  EXPECT_NE(seen.thread, seen.readerThread);
  EXPECT_EQ(seen.word, "quill");
}

TEST_F(PrivateBus, IntrospectionListsTheInterfaceInOrderWithTypes) {
  std::atomic<int> reads = 0;
  auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(object);
  std::string xml = WhileServing({object.get()}, [](sdbus::IConnection& c) {
    std::string out;
    sdbus::createProxy(c, kName, kPath)
        ->callMethod("Introspect")
        .onInterface("org.freedesktop.DBus.Introspectable")
        .storeResultsTo(out);
    return out;
  });
  size_t iface = xml.find(std::string("<interface name=\"") + kIface + "\">");
  ASSERT_NE(iface, std::string::npos) << xml;
  // Searching from the interface's own position keeps interfaces listed before it from matching.
  size_t count = xml.find(R"(<property name="Count" type="i" access="read">)", iface);
  size_t thread = xml.find(R"(<property name="Thread" type="i" access="read">)", iface);
  size_t word = xml.find(R"(<property name="Word" type="s" access="read">)", iface);
  // Only this one needs a check of its own: npos is the largest value, so a missing Word or Count
  // already fails one of the comparisons below.
  ASSERT_NE(thread, std::string::npos) << xml;
  EXPECT_LT(word, count) << xml;
  EXPECT_LT(count, thread) << xml;
  EXPECT_NE(xml.find("org.freedesktop.DBus.Properties"), std::string::npos);
  EXPECT_EQ(reads, 0) << "introspection must not read the values";
}

// Nothing answers until the owner serves the object: the bus library has no thread of its own in
// this program.
TEST_F(PrivateBus, RequestsWaitForTheOwnersService) {
  std::atomic<int> reads = 0;
  auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(object);
  auto connection = sdbus::createSessionBusConnectionWithAddress(address_);
  // The unit is microseconds: the call gives up after 0.3 s, as this thread is waiting in it and
  // nobody calls Service.
  connection->setMethodCallTimeout(300'000);
  EXPECT_THROW(Get(*connection, kName, "Count"), sdbus::Error);
  EXPECT_EQ(reads, 0);
  // Reads Word, not Count, because the abandoned Count request may still be queued and raise the
  // counter once service starts.
  EXPECT_EQ(
      WhileServing({object.get()},
                   [](sdbus::IConnection& c) { return Get(c, kName, "Word").get<std::string>(); }),
      "quill");
}

TEST_F(PrivateBus, ASecondObjectUnderATakenNameGetsItsInstanceName) {
  std::atomic<int> reads = 0;
  auto first = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  auto second = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(first && second);
  // For process 4242 this is net.quillmere.Test.instance4242.
  std::string instance = std::string(kName) + ".instance" + std::to_string(getpid());
  EXPECT_EQ(first->BusName(), kName);
  EXPECT_EQ(second->BusName(), instance);
  EXPECT_EQ(WhileServing(
                {first.get(), second.get()},
                [&](sdbus::IConnection& c) { return Get(c, instance, "Word").get<std::string>(); }),
            "quill");
  // The name is freed with its object: the next one gets it back.
  first.reset();
  // `second` is still alive under its instance name, so only the plain name has become free.
  auto third = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->BusName(), kName);
}

TEST_F(PrivateBus, AReaderThatFailsAnswersWithAnErrorAndTheObjectStays) {
  std::vector<platform::BusProperty> props = {
      {"Broken",
       std::function<std::string()>([]() -> std::string { throw std::runtime_error("no value"); })},
      {"Odd", std::function<int32_t()>([]() -> int32_t { throw 42; })},
      {"Word", std::function<std::string()>([] { return std::string("quill"); })},
  };
  auto object = platform::BusObject::Publish(kName, kPath, kIface, std::move(props));
  ASSERT_TRUE(object);
  struct Seen {
    std::string broken, odd, word;
  };
  Seen seen = WhileServing({object.get()}, [](sdbus::IConnection& c) {
    Seen s;
    // Failures are turned into text on the reader thread, so the second property is still read
    // after the first one throws.
    for (auto [prop, out] : {std::pair{"Broken", &s.broken}, std::pair{"Odd", &s.odd}}) {
      try {
        Get(c, kName, prop);
        *out = "answered";
      } catch (const sdbus::Error& e) {
        *out = e.getName() + ": " + e.getMessage();
      }
    }
    s.word = Get(c, kName, "Word").get<std::string>();
    return s;
  });
  EXPECT_EQ(seen.broken, "org.freedesktop.DBus.Error.Failed: no value");
  // A thrown int carries no message, so only the error's name is compared.
  EXPECT_EQ(seen.odd.rfind("org.freedesktop.DBus.Error.Failed", 0), 0u) << seen.odd;
  EXPECT_EQ(seen.word, "quill");
  EXPECT_TRUE(object->Published());
}

TEST_F(PrivateBus, TheBusGoingAwayLeavesTheObjectSilentAndServable) {
  std::atomic<int> reads = 0;
  auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(object);
  StopDaemon();
  // Allows up to 100 rounds of 5 ms, about half a second, for the loss to be noticed.
  for (int i = 0; i < 100 && object->Published(); ++i) {
    object->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(object->Published());
  object->Service();  // silent for good, and still safe to serve
  EXPECT_FALSE(object->Published());
  object.reset();
}

// No bus, an address that leads nowhere, one that is not an address: nothing published, nothing
// said.
TEST(BusObject, WithoutASessionBusNothingIsPublishedOrShown) {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  // Copied before the environment changes, since the pointer from getenv may not survive that.
  std::string savedRuntime = runtimeDir ? runtimeDir : "";
  // With no address set, the bus library falls back to the socket in this directory, and a
  // developer's real session bus would be found.
  unsetenv("XDG_RUNTIME_DIR");
  for (const char* address : {static_cast<const char*>(nullptr),
                              "unix:path=/nonexistent/quillmere-bus", "not an address", ""}) {
    SCOPED_TRACE(address ? address : "(unset)");
    if (address) {
      setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::atomic<int> reads = 0;
    auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
    // Ends both captures before the checks, so that their failure messages are printed.
    std::string said =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_FALSE(object);
    EXPECT_EQ(said, "");
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (runtimeDir) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

}  // namespace

namespace {

// A request with a text no reader needs (a property or interface name of megabytes) is refused
// with a short error of the object's own: the text is neither copied into the reply nor echoed,
// and the object answers ordinary reads as before.
TEST_F(PrivateBus, AnOversizedRequestIsRefusedWithoutEchoingIt) {
  std::atomic<int> reads = 0;
  auto object = platform::BusObject::Publish(kName, kPath, kIface, Sample(&reads));
  ASSERT_TRUE(object);
  const std::string huge(1 << 20, 'W');
  // Exactly at the limit: the name passes the size check and fails only because no such property
  // exists.
  const std::string justFits(platform::BusObject::kLongestText, 'W');
  struct Case {
    const char* name;
    std::string iface, prop;
    const char* error;  // the error's name, or null: the property's value
  } cases[] = {
      {"a huge name", kIface, huge, "org.freedesktop.DBus.Error.LimitsExceeded"},
      {"a huge interface", huge, "Word", "org.freedesktop.DBus.Error.LimitsExceeded"},
      {"a long name that fits: not ours", kIface, justFits, "org.freedesktop.DBus.Error."},
      {"an ordinary read", kIface, "Word", nullptr},
  };
  // One object serves all four cases, so the ordinary read at the end also shows that the refusals
  // did it no harm.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen = WhileServing({object.get()}, [&c](sdbus::IConnection& conn) {
      auto proxy = sdbus::createProxy(conn, kName, kPath);
      try {
        return "value: " + proxy->getProperty(c.prop).onInterface(c.iface).get<std::string>();
      } catch (const sdbus::Error& e) {
        return e.getName() + ": " + e.getMessage();
      }
    });
    if (c.error) {
      EXPECT_EQ(seen.rfind(c.error, 0), 0u) << seen.substr(0, 200);
      // 300 leaves room for the error's name and wording, while an echoed megabyte would far
      // exceed it.
      EXPECT_LT(seen.size(), platform::BusObject::kLongestText + 300) << "the text came back";
    } else {
      EXPECT_EQ(seen, "value: quill");
    }
  }
  EXPECT_TRUE(object->Published());
}

}  // namespace
