// The keyboard for a box without a window manager, through an XCB connection of its own.
#include "platform/system/BoxFocus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // The zero asks the server to create a name it does not know yet, so XCB_ATOM_NONE here means
  // the request got no reply.
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

// The window a WINDOW property names, or 0.
xcb_window_t NamedWindow(xcb_connection_t* c, xcb_window_t on, xcb_atom_t property) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, on, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t named = 0;
  // A property that is absent or of another type leaves `named` at 0, as does a window that is
  // already gone.
  if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
    std::memcpy(&named, xcb_get_property_value(r), 4);
  std::free(r);
  return named;
}

// A window manager announces itself on the root: the root names a window that names itself.
bool Managed(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  const xcb_window_t named = NamedWindow(c, root, check);
  // The second look guards against a leftover: a root property that outlived its window manager
  // names a window that no longer answers with itself.
  return named != 0 && NamedWindow(c, named, check) == named;
}

// The window's title (the EWMH one, else WM_NAME).
std::string Title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName) {
  for (xcb_atom_t property : {netName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
    if (property == XCB_ATOM_NONE) continue;
    // The length counts 4-byte units, so at most 4096 bytes of a title are read.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string title;
    if (r && r->format == 8)
      title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   xcb_get_property_value_length(r));
    std::free(r);
    if (!title.empty()) return title;
  }
  return {};
}

// X refuses the input focus to a window that is not viewable, so this is asked first; a vanished
// window gives no reply and counts as not viewable.
bool Viewable(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_window_attributes_reply_t* r =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(r);
  return viewable;
}

}  // namespace

// Once the watcher runs it shares this with the owner: only `focused` changes from then on, under
// `mutex`, while the rest is set before the thread starts.
struct BoxFocus::State {
  std::string title;
  bool started = false;
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  int stop[2] = {-1, -1};  // written to end the watch
  std::thread watcher;
  std::mutex mutex;
  std::condition_variable changed;
  bool focused = false;

  // Sets the focus on `w` if it is the box, viewable; true when it was set.
  bool TryFocus(xcb_window_t w, xcb_atom_t netName) {
    if (Title(conn, w, netName) != title || !Viewable(conn, w)) return false;
    // The checked form waits for the server's verdict, so a box that closed since the test above
    // yields an error here and false. When the focused box goes away, the focus reverts to
    // following the pointer.
    xcb_generic_error_t* error = xcb_request_check(
        conn, xcb_set_input_focus_checked(conn, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME));
    const bool set = error == nullptr;
    std::free(error);
    return set;
  }

  void Run() {
    const xcb_atom_t netName = Atom(conn, "_NET_WM_NAME");
    bool done = false;
    // A box mapped before the watch began is already among the root's children.
    if (xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      // The server lists children from bottom to top, so counting down tries the topmost window
      // first.
      for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !done; --i)
        done = TryFocus(children[i], netName);
      std::free(tree);
    }
    while (!done) {
      // The queue is emptied before poll: waiting for a reply can already have moved map events
      // from the socket into XCB's queue, where poll would not see them.
      while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
        // The mask removes the bit that marks an event sent by another client.
        if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && !done)
          done = TryFocus(reinterpret_cast<xcb_map_notify_event_t*>(e)->window, netName);
        std::free(e);
      }
      if (done || xcb_connection_has_error(conn)) break;
      pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // The owner is ending the watch, so `focused` stays false.
      if (fds[1].revents) return;
    }
    if (done) {
      std::lock_guard<std::mutex> lock(mutex);
      focused = true;
      changed.notify_all();
    }
  }
};

BoxFocus::BoxFocus(std::string title) : state_(std::make_unique<State>()) {
  state_->title = std::move(title);
}

BoxFocus::~BoxFocus() {
  // The thread must be over before the pipe and the connection it uses are released below.
  if (state_->watcher.joinable()) {
    char one = 1;
    while (write(state_->stop[1], &one, 1) < 0 && errno == EINTR) {
    }
    state_->watcher.join();
  }
  for (int fd : state_->stop)
    if (fd >= 0) close(fd);
  if (state_->conn) xcb_disconnect(state_->conn);
}

void BoxFocus::Watch() {
  State& s = *state_;
  if (s.started) return;
  // Set before anything can fail, so an unsuccessful attempt is not repeated either.
  s.started = true;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  int screenNumber = 0;
  s.conn = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(s.conn)) return;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(s.conn));
  // For DISPLAY ":0.1" the screen number is 1, so one step reaches its root.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return;
  s.root = screens.data->root;
  if (Managed(s.conn, s.root)) return;
  // Many clients may listen to the root's children being mapped (only redirecting is exclusive).
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Listening starts before Run lists the existing children, so a box mapped in between shows up
  // in the list, as an event, or both.
  xcb_generic_error_t* error = xcb_request_check(
      s.conn, xcb_change_window_attributes_checked(s.conn, s.root, XCB_CW_EVENT_MASK, &mask));
  if (error) {
    std::free(error);
    return;
  }
  if (pipe2(s.stop, O_CLOEXEC) != 0) return;
  s.watcher = std::thread([&s] { s.Run(); });
}

bool BoxFocus::WaitFocused(int ms) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // A focus set before this call returns true at once; where no watcher was started, the full time
  // passes and the result is false.
  return state_->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [this] { return state_->focused; });
}

}  // namespace platform
