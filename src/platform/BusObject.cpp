// Session bus publication through sdbus-c++, serviced by the event pump instead of a bus thread.
#include "platform/BusObject.h"

#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <exception>
#include <type_traits>

namespace platform {

namespace {

// A bus that does not answer must not hold up the start for the library's default of 25 s.
constexpr uint64_t kBusCallTimeoutUs = 2'000'000;
// Requests answered per object and pump: enough for any reader, small enough to keep frames going.
constexpr int kRequestsPerPump = 32;
const char* const kNameTaken = "org.freedesktop.DBus.Error.FileExists";
const char* const kReadFailed = "org.freedesktop.DBus.Error.Failed";

// The bus library only turns its own error type into an error reply; anything else thrown from a
// reader would cross its C callbacks.
template <typename T>
std::function<T()> Guarded(std::function<T()> read) {
  return [read = std::move(read)]() -> T {
    try {
      return read();
    } catch (const sdbus::Error&) {
      throw;
    } catch (const std::exception& e) {
      throw sdbus::Error(kReadFailed, e.what());
    } catch (...) {
      throw sdbus::Error(kReadFailed, "The property could not be read");
    }
  };
}

}  // namespace

struct BusObject::Link {
  // Declared in this order so the object leaves the bus before its connection closes.
  std::unique_ptr<sdbus::IConnection> connection;
  std::vector<std::unique_ptr<sdbus::IObject>> objects;

  void Drop() noexcept {
    try {
      objects.clear();
      connection.reset();
    } catch (...) {
      for (auto& o : objects) o.release();
      connection.release();
    }
  }
};

BusObject::BusObject(std::unique_ptr<Link> link, std::string busName)
    : link_(std::move(link)), busName_(std::move(busName)) {}

BusObject::~BusObject() { link_->Drop(); }

std::unique_ptr<BusObject> BusObject::Publish(const std::string& busName,
                                              const std::string& objectPath,
                                              const std::string& interfaceName,
                                              std::vector<BusProperty> properties) {
  auto link = std::make_unique<Link>();
  try {
    link->connection = sdbus::createSessionBusConnection();
    link->connection->setMethodCallTimeout(kBusCallTimeoutUs);
    // One registration per property: the bus library sorts the members of a registration by name,
    // while the bus keeps registrations of one interface in the order they were made.
    for (BusProperty& p : properties) {
      auto object = sdbus::createObject(*link->connection, objectPath);
      std::visit(
          [&](auto& read) {
            using Result = std::invoke_result_t<decltype(read)>;
            object->registerProperty(p.Name)
                .onInterface(interfaceName)
                .withGetter(Guarded<Result>(std::move(read)))
                // Computed on each read: no change is ever announced, so no reader caches one.
                .withUpdateBehavior(sdbus::Flags::EMITS_NO_SIGNAL);
          },
          p.Read);
      object->finishRegistration();
      link->objects.push_back(std::move(object));
    }
    // The object is complete before its name appears, so a reader that sees the name can read it.
    std::string name = busName;
    try {
      link->connection->requestName(name);
    } catch (const sdbus::Error& e) {
      if (e.getName() != kNameTaken) throw;
      name = busName + ".instance" + std::to_string(::getpid());
      link->connection->requestName(name);
    }
    return std::unique_ptr<BusObject>(new BusObject(std::move(link), std::move(name)));
  } catch (...) {
    link->Drop();
    return nullptr;
  }
}

bool BusObject::Published() const { return link_->connection != nullptr; }

void BusObject::Service() noexcept {
  if (!link_->connection) return;
  try {
    for (int i = 0; i < kRequestsPerPump; ++i) {
      if (!link_->connection->processPendingRequest()) break;
    }
  } catch (...) {
    // The bus went away (or broke): the game runs on unpublished.
    link_->Drop();
  }
}

}  // namespace platform
