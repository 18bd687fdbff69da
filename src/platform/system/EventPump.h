// The program's window loop: window events and timer ticks are handled only inside its pumps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class EventSink;
class PumpService;
class Timer;

// Owns the lists of windows (event sinks) and timers it serves, and the steady clock the timers
// count by. The program makes one and hands it to whatever registers with it; a sink or timer
// that outlives its pump is let go by it and then hears nothing more.
class EventPump {
 public:
  // `nowMs` reads the steady clock in milliseconds; empty: the real one. Tests hand one of their
  // own to move time by hand instead of sleeping.
  explicit EventPump(std::function<int64_t()> nowMs = {});
  ~EventPump();
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // Takes every waiting window event and dispatches it to its window, runs the timers due, then
  // serves its services (the answers to published bus objects).
  void PumpEvents();
  // Sleeps until an event arrives or the next timer is due (at most `maxWaitMs`, and a few
  // milliseconds while a service asks to be served promptly), then pumps. The flat game's window
  // loop is this call in a loop.
  void WaitAndPump(int maxWaitMs = 100);
  // The game's name for PumpEvents.
  void PumpMessages() { PumpEvents(); }

  // Milliseconds of the steady clock every timer of this pump counts by.
  int64_t SteadyNowMs() const;
  // Runs the tick of every enabled timer that is due at `nowMs`; a timer that fell behind ticks
  // once, not once per missed period.
  void ServiceTimers(int64_t nowMs);
  // Milliseconds until the next timer is due (-1: none enabled). Lets a window loop sleep.
  int64_t MsUntilNextDue(int64_t nowMs) const;

 private:
  friend class EventSink;
  friend class PumpService;
  friend class Timer;
  void Dispatch(const void* sdlEvent);
  // Its timers hear nothing more (Timer.cpp, where timers are served).
  void LetTimersGo();
  // Calls `call` for each of `list` as it stands now, passing over those removed meanwhile: a
  // call may end others or itself (a handler closes its window, a tick destroys a timer).
  template <class T, class Call>
  static void ForEachListed(const std::vector<T*>& list, Call call) {
    const std::vector<T*> snapshot = list;
    for (T* x : snapshot)
      if (std::find(list.begin(), list.end(), x) != list.end()) call(*x);
  }
  std::function<int64_t()> nowMs_;
  std::vector<EventSink*> sinks_;
  std::vector<Timer*> timers_;
  std::vector<PumpService*> services_;
};

// Work a pump does at the end of every pump, from the service's construction to its destruction
// (or to the pump's, when the pump goes first): the application answers the bus with one.
class PumpService {
 public:
  explicit PumpService(EventPump& pump);
  virtual ~PumpService();
  PumpService(const PumpService&) = delete;
  PumpService& operator=(const PumpService&) = delete;
  virtual void Serve() noexcept = 0;
  // True while it must be served within a few milliseconds even when nothing else happens, so a
  // sleeping loop wakes for it.
  virtual bool WantsPromptService() const = 0;

 private:
  friend class EventPump;
  EventPump* pump_;
};

// What to do when the display connection goes away (the X server ended, the link broke): the
// window can no longer be closed the usual way, so `store` runs in its place and the program
// then ends at once with status 0. `store` must not touch the display; it stores what a close
// of the window stores. An empty function removes it.
void SetDisplayLostHandler(std::function<void()> store);

// Names the program's windows to the desktop (X11's WM_CLASS, Wayland's app id) by `id`, the
// desktop entry's ID, so shells tie them to their launcher. Call before SDL's video starts; a
// name already set in the environment for SDL stays.
void SetDesktopId(const char* id);

}  // namespace platform
