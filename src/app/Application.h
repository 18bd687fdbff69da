// The Application class other programs read: the running program's identity and version.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/BusObject.h"
#include "platform/system/EventPump.h"

namespace app {

// Stateless: every property is computed when it is read.
class Application {
 public:
  int32_t AppProcessId() const;
  // The thread that answers the read: the game's one thread, since the pump answers.
  int32_t AppThreadId() const;
  // The executable's load address, its low 32 bits.
  int32_t AppHInstance() const;
  std::string AppComments() const;
  std::string AppCompanyName() const;
  std::string AppFileDescription() const;
  std::string AppLegalCopyright() const;
  std::string AppLegalTrademarks() const;
  // The version numbers as texts of decimal digits.
  std::string AppMajor() const;
  std::string AppMinor() const;
  std::string AppProductName() const;
  std::string AppRevision() const;
  std::string AppTitle() const;
};

// The desktop entry's ID: its windows' class and app id carry it, so shells tie them to it.
inline constexpr char kDesktopId[] = "net.quillmere.Quillmere";
// Where other programs find it. A second running game gets kBusName + ".instance<PID>".
inline constexpr char kBusName[] = "net.quillmere.Quillmere";
inline constexpr char kObjectPath[] = "/Application";
inline constexpr char kInterfaceName[] = "net.quillmere.Quillmere.Application";

// The thirteen properties in the interface's order.
std::vector<platform::BusProperty> ApplicationProperties();

// The program's published objects: Application on the session bus for the life of this, its
// readers answered at the end of every pump of `pump`. Without a session bus nothing is
// published and the game runs on unpublished.
class PublishedApplication : public platform::PumpService {
 public:
  explicit PublishedApplication(platform::EventPump& pump);
  // Null until published, and when nothing could be.
  const platform::BusObject* Object() const { return object_.get(); }
  // Whether publishing has ended, published or not.
  bool Settled() const { return object_ || publication_.Done(); }
  void Serve() noexcept override;
  bool WantsPromptService() const override;

 private:
  // Published on a thread of its own: a bus that never answers never holds the game.
  platform::BusPublication publication_;
  std::unique_ptr<platform::BusObject> object_;
};

}  // namespace app
