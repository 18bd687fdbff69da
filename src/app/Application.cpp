// The Application class and its property table for the session bus.
#include "app/Application.h"

#include "app/Version.h"
#include "platform/system/Process.h"

namespace app {

int32_t Application::AppProcessId() const { return platform::ProcessId(); }

int32_t Application::AppThreadId() const { return platform::ThreadId(); }

int32_t Application::AppHInstance() const {
  // The cast to unsigned drops the high half and the cast to signed keeps the remaining bits, so
  // the result can be negative: a base of 0x7FFF80001000 becomes 0x80001000, which reads as
  // -2147479552.
  return static_cast<int32_t>(static_cast<uint32_t>(platform::ModuleBase()));
}

std::string Application::AppComments() const { return version::kComments; }
std::string Application::AppCompanyName() const { return version::kCompanyName; }
std::string Application::AppFileDescription() const { return version::kFileDescription; }
std::string Application::AppLegalCopyright() const { return version::kLegalCopyright; }
std::string Application::AppLegalTrademarks() const { return version::kLegalTrademarks; }
std::string Application::AppMajor() const { return std::to_string(version::kMajor); }
std::string Application::AppMinor() const { return std::to_string(version::kMinor); }
std::string Application::AppProductName() const { return version::kProductName; }
std::string Application::AppRevision() const { return std::to_string(version::kRevision); }
std::string Application::AppTitle() const { return version::kTitle; }

std::vector<platform::BusProperty> ApplicationProperties() {
  using Int = std::function<int32_t()>;
  using Text = std::function<std::string()>;
  // Each getter below captures its own copy of this local, since the getters outlive the call; a
  // reference would dangle.
  const Application a;
  // Binds a member function without calling it. The value is computed when the getter runs, so
  // AppThreadId gives the thread doing the read, not the one building the table.
  auto text = [a](std::string (Application::*read)() const) {
    return Text([a, read] { return (a.*read)(); });
  };
  auto number = [a](int32_t (Application::*read)() const) {
    return Int([a, read] { return (a.*read)(); });
  };
  // Names and getters are paired by hand; the compiler catches a text getter passed to number, but
  // not two getters of the same type swapped.
  return {
      {"AppProcessId", number(&Application::AppProcessId)},
      {"AppThreadId", number(&Application::AppThreadId)},
      {"AppHInstance", number(&Application::AppHInstance)},
      {"AppComments", text(&Application::AppComments)},
      {"AppCompanyName", text(&Application::AppCompanyName)},
      {"AppFileDescription", text(&Application::AppFileDescription)},
      {"AppLegalCopyright", text(&Application::AppLegalCopyright)},
      {"AppLegalTrademarks", text(&Application::AppLegalTrademarks)},
      {"AppMajor", text(&Application::AppMajor)},
      {"AppMinor", text(&Application::AppMinor)},
      {"AppProductName", text(&Application::AppProductName)},
      {"AppRevision", text(&Application::AppRevision)},
      {"AppTitle", text(&Application::AppTitle)},
  };
}

PublishedApplication::PublishedApplication(platform::EventPump& pump)
    : PumpService(pump),
      publication_(kBusName, kObjectPath, kInterfaceName, ApplicationProperties()) {}

void PublishedApplication::Serve() noexcept {
  // Asks again on each pass until an object arrives, then keeps it for good. An object taken here
  // is serviced in the same pass.
  if (!object_) object_ = publication_.Take();
  if (object_) object_->Service();
}

// Once object_ is held, publication_ no longer counts. If publishing has ended with no object
// held, the answer is false, so an unpublished game asks for no prompt service.
bool PublishedApplication::WantsPromptService() const {
  // While published, a reader is answered within a few milliseconds even by a sleeping loop; while
  // publishing, the object is taken up as soon as it is there.
  return object_ ? object_->Published() : !publication_.Done();
}

}  // namespace app
