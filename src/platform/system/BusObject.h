// One object published on the session bus with read-only properties, answered from the event pump.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A read-only property: a 32-bit integer (bus type "i") or a text ("s"), read anew on every
// request. A reader that throws answers that one request with a bus error; the object stays
// published.
struct BusProperty {
  std::string Name;
  std::variant<std::function<int32_t()>, std::function<std::string()>> Read;
};

// Lives from Publish until destroyed. Requests are answered only inside Service, which its owner
// calls on the thread that pumps (a PumpService does); the bus library runs no thread of its own.
// Texts must be UTF-8 (the bus refuses others).
class BusObject {
 public:
  // Publishes one interface `interfaceName` holding `properties` in their order at `objectPath`,
  // with the bus's standard introspection and property interfaces, then asks for `busName`. When
  // another program owns that name, the object takes `busName + ".instance<PID>"` instead.
  // The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus; there
  // is no autolaunch. Null when there is none (not running, address unset or wrong) or the bus
  // refuses: nothing is published and nothing is shown; the caller runs on without it. A bus that
  // takes the connection but never answers holds this call (the bus library's handshake has no
  // time limit): a game publishes through BusPublication instead.
  // A request holding a text argument longer than kLongestText is answered with a short error of
  // its own, without the text being copied or echoed.
  static std::unique_ptr<BusObject> Publish(const std::string& busName,
                                            const std::string& objectPath,
                                            const std::string& interfaceName,
                                            std::vector<BusProperty> properties);
  ~BusObject();
  BusObject(const BusObject&) = delete;
  BusObject& operator=(const BusObject&) = delete;

  static constexpr size_t kLongestText = 4096;

  // The well-known name the object got.
  const std::string& BusName() const { return busName_; }
  // False once the bus went away; the object is then silent for good.
  bool Published() const;
  // Answers the waiting requests, a bounded number each call so a flood cannot hold up a frame.
  // A bus that fails is dropped silently.
  void Service() noexcept;

  struct Link;

 private:
  BusObject(std::unique_ptr<Link> link, std::string busName);

  std::unique_ptr<Link> link_;
  std::string busName_;
};

// A BusObject published on a thread of its own, so that a bus that does not answer never holds
// the caller up. Take hands the object over once it is published; from then on it is served on
// the caller's thread. Ending this never waits: a publication still under way finishes (and is
// dropped) by itself, or ends with the program.
class BusPublication {
 public:
  BusPublication(std::string busName, std::string objectPath, std::string interfaceName,
                 std::vector<BusProperty> properties);
  ~BusPublication();
  BusPublication(const BusPublication&) = delete;
  BusPublication& operator=(const BusPublication&) = delete;

  // The object once it is published (once; null before and after, and when nothing could be).
  std::unique_ptr<BusObject> Take();
  // Whether the attempt has ended, published or not.
  bool Done() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
