// Platform-internal: windows register here to receive their SDL events from the pump.
#pragma once
#include <SDL.h>

#include <string>

namespace platform {

class EventPump;

// Hears the events of its window from the pump it was made with, from its construction to its
// destruction (or to the pump's, when the pump goes first).
class EventSink {
 public:
  explicit EventSink(EventPump& pump);
  virtual ~EventSink();
  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;
  // The SDL window id this sink owns events for (0: receives only events without a window).
  virtual uint32_t SinkWindowId() const = 0;
  virtual void HandleEvent(const SDL_Event& e) = 0;

 private:
  friend class EventPump;
  EventPump* pump_;
};

// True when SDL fell back to a driver that shows nothing (offscreen, dummy) without being asked
// to through SDL_VIDEODRIVER: a game window there would run unseen, so callers treat it as no
// display.
bool UnaskedHeadlessVideo();

// Starts SDL's video subsystem (with `flags`) on a display that shows something, else raises
// "No display: ..." with `source`.
void InitVideo(uint32_t flags, const std::string& source);

// Makes a broken display connection run the handler of SetDisplayLostHandler (DisplayLost.cpp).
void InstallDisplayLostHandler();

}  // namespace platform
