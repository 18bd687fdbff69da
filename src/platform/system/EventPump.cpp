// SDL event dispatch to the pump's windows, its timers and services; the start of SDL's video.
#include "platform/system/EventPump.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/EventSink.h"
#include "platform/system/MessageBox.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {

// The longest a sleeping loop leaves a service waiting that asks to be served promptly (a
// published bus object's readers).
constexpr int64_t kPromptServiceMs = 20;

uint32_t WindowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    default:
      return 0;
  }
}

int64_t RealSteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

EventPump::EventPump(std::function<int64_t()> nowMs) : nowMs_(std::move(nowMs)) {
  if (!nowMs_) nowMs_ = RealSteadyNowMs;
}

EventPump::~EventPump() {
  // What outlives the pump is let go: it hears nothing more and leaves nothing to unregister.
  for (EventSink* s : sinks_) s->pump_ = nullptr;
  LetTimersGo();
  for (PumpService* s : services_) s->pump_ = nullptr;
}

int64_t EventPump::SteadyNowMs() const { return nowMs_(); }

EventSink::EventSink(EventPump& pump) : pump_(&pump) { pump.sinks_.push_back(this); }

EventSink::~EventSink() {
  if (pump_) std::erase(pump_->sinks_, this);
}

PumpService::PumpService(EventPump& pump) : pump_(&pump) { pump.services_.push_back(this); }

PumpService::~PumpService() {
  if (pump_) std::erase(pump_->services_, this);
}

void EventPump::Dispatch(const void* sdlEvent) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  if (e.type == SDL_QUIT) NoteDesktopQuit();
  uint32_t id = WindowIdOf(e);
  ForEachListed(sinks_, [&](EventSink& s) {
    // Events without a window (quit, keyboard focus lost) go to every window.
    if (id == 0 || s.SinkWindowId() == id) s.HandleEvent(e);
  });
}

bool UnaskedHeadlessVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!driver || (asked && *asked)) return false;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

namespace {

// SDL's video start connects to the session and system buses (screen saver inhibition, input
// methods) with a blocking call that has no time limit: a stopped bus daemon held the game before
// its window, deaf to SIGTERM, and a missing address starts an autolaunch helper. The game needs
// none of it, so SDL is shown buses that fail at once; it remembers the failure and never tries
// again. The variables are given back afterwards for the game's own, time-limited bus client.
class SdlOffTheBus {
 public:
  SdlOffTheBus() {
    for (Saved& s : saved_) {
      const char* v = std::getenv(s.name);
      s.had = v != nullptr;
      if (v) s.value = v;
      setenv(s.name, kNowhere, 1);
    }
  }
  ~SdlOffTheBus() {
    for (const Saved& s : saved_) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  SdlOffTheBus(const SdlOffTheBus&) = delete;
  SdlOffTheBus& operator=(const SdlOffTheBus&) = delete;

 private:
  // Below a file, so the connect fails without touching anything.
  static constexpr const char* kNowhere = "unix:path=/dev/null/no-bus";
  struct Saved {
    const char* name;
    bool had = false;
    std::string value;
  };
  Saved saved_[2] = {{"DBUS_SESSION_BUS_ADDRESS", false, {}}, {"DBUS_SYSTEM_BUS_ADDRESS", false, {}}};
};

}  // namespace

void SetDesktopId(const char* id) {
  // SDL 2.26 reads these from the environment (it has no hint for them) when its video starts.
  setenv("SDL_VIDEO_X11_WMCLASS", id, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", id, 0);
}

void InitVideo(uint32_t flags, const std::string& source) {
  // A named display server can be briefly unreachable (an X server resets when its last client
  // leaves, e.g. a message box just closed): it is asked again before the start fails.
  constexpr int kAttempts = 10;
  constexpr uint32_t kWaitMs = 100;
  std::string why;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) SDL_Delay(kWaitMs);
    int rc;
    {
      SdlOffTheBus offTheBus;
      rc = SDL_InitSubSystem(flags);
    }
    if (rc == 0) {
      if (!UnaskedHeadlessVideo()) return;
      SDL_QuitSubSystem(flags);
      why.clear();
    } else {
      why = SDL_GetError();
    }
    if (!HaveDisplay()) break;
  }
  if (!HaveDisplay()) Raise(kErrInvalidCall, source, "No display: set DISPLAY or WAYLAND_DISPLAY");
  const char* x = SDL_getenv("DISPLAY");
  const char* w = SDL_getenv("WAYLAND_DISPLAY");
  std::string named =
      x && *x ? std::string("DISPLAY=") + x : std::string("WAYLAND_DISPLAY=") + (w ? w : "");
  Raise(kErrInvalidCall, source,
        "No display: cannot reach " + named + (why.empty() ? "" : " (" + why + ")"));
}

void EventPump::PumpEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    if (TakeUntoldQuitSignal()) {
      // The windows hear of a signal as the desktop's quit.
      SDL_Event q{};
      q.type = SDL_QUIT;
      SDL_PushEvent(&q);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) Dispatch(&e);
  }
  ServiceTimers(SteadyNowMs());
  ForEachListed(services_, [](PumpService& s) { s.Serve(); });
}

void EventPump::WaitAndPump(int maxWaitMs) {
  int64_t wait = MsUntilNextDue(SteadyNowMs());
  if (wait < 0 || wait > maxWaitMs) wait = maxWaitMs;
  if (wait > kPromptServiceMs && std::any_of(services_.begin(), services_.end(),
                                             [](const auto* s) { return s->WantsPromptService(); }))
    wait = kPromptServiceMs;
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    if (wait > 0 && !QuitSignalUntold()) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
  } else if (wait > 0) {
    SDL_Delay(static_cast<uint32_t>(wait));
  }
  PumpEvents();
}

}  // namespace platform
