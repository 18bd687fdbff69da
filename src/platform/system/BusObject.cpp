// Session bus publication on sd-bus, serviced by the event pump instead of a bus thread.
#include "platform/system/BusObject.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

namespace platform {

namespace {

// A bus that does not answer must not hold up the start for the library's default of 25 s.
constexpr uint64_t kBusCallTimeoutUs = 2'000'000;
// Requests answered per object and pump: enough for any reader, small enough to keep frames going.
constexpr int kRequestsPerPump = 32;
// How long a pump goes on reading a call that is still arriving.
constexpr std::chrono::milliseconds kReadingPerPump{2};
const char* const kReadFailed = "org.freedesktop.DBus.Error.Failed";
const char* const kTooLarge = "org.freedesktop.DBus.Error.LimitsExceeded";
// The arguments looked at: every member of this object takes at most three texts.
constexpr int kArgumentsChecked = 4;

// Whether a text argument of `call` is longer than a name or a value of ours can be. The texts are
// measured where they lie in the message; nothing is copied.
bool HoldsTooLongText(sd_bus_message* call) {
  bool tooLong = false;
  for (int i = 0; i < kArgumentsChecked && !tooLong; ++i) {
    char type = 0;
    if (sd_bus_message_peek_type(call, &type, nullptr) <= 0) break;
    if (type != SD_BUS_TYPE_STRING && type != SD_BUS_TYPE_OBJECT_PATH &&
        type != SD_BUS_TYPE_SIGNATURE)
      break;
    const char* text = nullptr;
    if (sd_bus_message_read_basic(call, type, &text) < 0) break;
    tooLong = text && strnlen(text, BusObject::kLongestText + 1) > BusObject::kLongestText;
  }
  sd_bus_message_rewind(call, 1);
  return tooLong;
}

// Seen before any handler of the bus library: an oversized request is answered here with a fixed
// text, never turned into strings or into an error reply that repeats it.
int RefuseOversized(sd_bus_message* m, void*, sd_bus_error*) {
  uint8_t type = 0;
  if (sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL) return 0;
  if (!HoldsTooLongText(m)) return 0;
  const sd_bus_error refusal = SD_BUS_ERROR_MAKE_CONST(
      kTooLarge, "The request holds a text longer than any this object knows; it was not read.");
  sd_bus_reply_method_error(m, &refusal);
  return 1;
}

// Reads one property into the reply. A reader that throws answers that one request with an error.
int GetProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error* error) {
  const BusProperty& p = *static_cast<const BusProperty*>(userdata);
  try {
    return std::visit(
        [&](const auto& read) {
          auto value = read();
          if constexpr (std::is_same_v<decltype(value), int32_t>) {
            return sd_bus_message_append_basic(reply, SD_BUS_TYPE_INT32, &value);
          } else {
            return sd_bus_message_append_basic(reply, SD_BUS_TYPE_STRING, value.c_str());
          }
        },
        p.Read);
  } catch (const std::exception& e) {
    return sd_bus_error_set(error, kReadFailed, e.what());
  } catch (...) {
    return sd_bus_error_set(error, kReadFailed, "The property could not be read");
  }
}

}  // namespace

struct BusObject::Link {
  sd_bus* bus = nullptr;
  std::vector<sd_bus_slot*> slots;
  // What the vtable points into: it must stay where it is while the bus may call it.
  std::vector<BusProperty> properties;
  std::vector<sd_bus_vtable> vtable;

  void Drop() noexcept {
    for (sd_bus_slot* s : slots) sd_bus_slot_unref(s);
    slots.clear();
    // Closed without a flush: a bus that stopped reading must not hold the game on its way out.
    if (bus) sd_bus_close_unref(bus);
    bus = nullptr;
  }
  ~Link() { Drop(); }
};

BusObject::BusObject(std::unique_ptr<Link> link, std::string busName)
    : link_(std::move(link)), busName_(std::move(busName)) {}

BusObject::~BusObject() { link_->Drop(); }

std::unique_ptr<BusObject> BusObject::Publish(const std::string& busName,
                                              const std::string& objectPath,
                                              const std::string& interfaceName,
                                              std::vector<BusProperty> properties) {
  auto link = std::make_unique<Link>();
  link->properties = std::move(properties);
  // The connection's handshake is sent, not waited for; the first call below waits at most the
  // call timeout for it.
  if (sd_bus_open_user(&link->bus) < 0) return nullptr;
  sd_bus_set_method_call_timeout(link->bus, kBusCallTimeoutUs);
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_filter(link->bus, &slot, RefuseOversized, nullptr) < 0) return nullptr;
  link->slots.push_back(slot);

  // Each getter is handed its own property: the table's userdata is the first one, and the bus
  // adds an entry's offset to it.
  link->vtable.push_back(SD_BUS_VTABLE_START(0));
  for (size_t i = 0; i < link->properties.size(); ++i) {
    const BusProperty& p = link->properties[i];
    const char* type = p.Read.index() == 0 ? "i" : "s";
    // Computed on each read (no flags): no change is ever announced, so no reader caches one.
    link->vtable.push_back(
        SD_BUS_PROPERTY(p.Name.c_str(), type, GetProperty, i * sizeof(BusProperty), 0));
  }
  link->vtable.push_back(SD_BUS_VTABLE_END);
  slot = nullptr;
  if (sd_bus_add_object_vtable(link->bus, &slot, objectPath.c_str(), interfaceName.c_str(),
                               link->vtable.data(), link->properties.data()) < 0)
    return nullptr;
  link->slots.push_back(slot);

  // The object is complete before its name appears, so a reader that sees the name can read it.
  std::string name = busName;
  int r = sd_bus_request_name(link->bus, name.c_str(), 0);
  if (r == -EEXIST) {
    name = busName + ".instance" + std::to_string(::getpid());
    r = sd_bus_request_name(link->bus, name.c_str(), 0);
  }
  if (r < 0) return nullptr;
  return std::unique_ptr<BusObject>(new BusObject(std::move(link), std::move(name)));
}

bool BusObject::Published() const { return link_->bus != nullptr; }

void BusObject::Service() noexcept {
  if (!link_->bus) return;
  // A call is read as far as the socket holds it each time; a long one arrives in many pieces,
  // so more are read while they are there, for a short while a pump.
  const auto until = std::chrono::steady_clock::now() + kReadingPerPump;
  int answered = 0;
  for (;;) {
    int r = sd_bus_process(link_->bus, nullptr);
    if (r < 0) {
      // The bus went away (or broke): the game runs on unpublished.
      link_->Drop();
      return;
    }
    if (r > 0 && ++answered < kRequestsPerPump) continue;
    if (r > 0 || std::chrono::steady_clock::now() >= until) return;
    pollfd more{sd_bus_get_fd(link_->bus), POLLIN, 0};
    if (poll(&more, 1, 0) <= 0) return;
  }
}

struct BusPublication::Shared {
  std::mutex lock;
  std::unique_ptr<BusObject> object;
  bool done = false;
  bool abandoned = false;
};

BusPublication::BusPublication(std::string busName, std::string objectPath,
                               std::string interfaceName, std::vector<BusProperty> properties)
    : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, busName = std::move(busName), objectPath = std::move(objectPath),
               interfaceName = std::move(interfaceName),
               properties = std::move(properties)]() mutable {
    std::unique_ptr<BusObject> object =
        BusObject::Publish(busName, objectPath, interfaceName, std::move(properties));
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->done = true;
    if (!shared->abandoned) {
      shared->object = std::move(object);
      return;
    }
    hold.unlock();
    object.reset();  // nobody will serve it: it leaves the bus here
  }).detach();
}

BusPublication::~BusPublication() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->abandoned = true;
  shared_->object.reset();
}

std::unique_ptr<BusObject> BusPublication::Take() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return std::move(shared_->object);
}

bool BusPublication::Done() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->done;
}

}  // namespace platform
