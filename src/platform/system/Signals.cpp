// The quit signals' handler and everything it reaches.
#include "platform/system/Signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <mutex>

#include "platform/system/EventSink.h"

namespace platform {

namespace {

// The program's quit state: 0 none, 1 a signal arrived and the windows have not been told yet,
// 2 asked and told.
constexpr std::sig_atomic_t kNoQuit = 0, kSignalled = 1, kQuitting = 2;
volatile std::sig_atomic_t gQuit = kNoQuit;

// While a box is up, a quit signal kills its child (the children that were not there before the
// box), and the child dies with the program even when the program is killed.
constexpr int kMaxChildren = 64;
volatile std::sig_atomic_t gBoxShowing = 0;
pid_t gBoxParent = 0;
pid_t gChildrenBefore[kMaxChildren];
int gChildrenBeforeCount = 0;
// Work the program starts once the box's child is forked (the fork handler gets no context): the
// caller's, emptied when it runs.
std::function<void()>* gWhileBoxShown = nullptr;

// The children of the main thread, from /proc (async-signal-safe: open, read, close only).
int ReadChildren(pid_t* out, int max) {
  char path[64] = "/proc/";
  char digits[16];
  int n = 0;
  for (pid_t p = gBoxParent; p > 0; p /= 10) digits[n++] = static_cast<char>('0' + p % 10);
  int at = 6;
  auto putPid = [&] {
    for (int i = n - 1; i >= 0; --i) path[at++] = digits[i];
  };
  putPid();
  for (const char* t = "/task/"; *t; ++t) path[at++] = *t;
  putPid();
  for (const char* t = "/children"; *t; ++t) path[at++] = *t;
  path[at] = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int count = 0;
  pid_t current = 0;
  bool inNumber = false;
  char buf[256];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (buf[i] >= '0' && buf[i] <= '9') {
        current = current * 10 + (buf[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        if (count < max) out[count++] = current;
        current = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber && count < max) out[count++] = current;
  close(fd);
  return count;
}

// Async-signal-safe: kills the box's children.
void EndBoxOnSignal() {
  if (!gBoxShowing) return;
  pid_t now[kMaxChildren];
  int count = ReadChildren(now, kMaxChildren);
  for (int i = 0; i < count; ++i) {
    bool before = false;
    for (int j = 0; j < gChildrenBeforeCount; ++j) before = before || gChildrenBefore[j] == now[i];
    if (!before) kill(now[i], SIGKILL);
  }
}

void OnSignal(int) {
  if (gQuit == kNoQuit) gQuit = kSignalled;
  EndBoxOnSignal();
}

// In SDL's box child: it must not outlive the program, and it ignores the parent's quit handlers.
void OnForkInChild() {
  if (!gBoxShowing) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &dfl, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent died before the line above, or a quit came before the box could be shown.
  if (getppid() != gBoxParent || QuitRequested()) _exit(1);
}

// In the program, right after the box's child is forked: the child has none of the threads this
// starts, nor their locks.
void OnForkInParent() {
  if (!gBoxShowing || getpid() != gBoxParent || !gWhileBoxShown || !*gWhileBoxShown) return;
  std::function<void()> start = std::move(*gWhileBoxShown);
  *gWhileBoxShown = nullptr;
  try {
    start();
  } catch (...) {
    // Not started: the caller does the work later, where it meets any error itself.
  }
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  // A closed terminal (SIGHUP) ends the game as SIGTERM and SIGINT do: in order, times stored.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  InstallDisplayLostHandler();
}

bool QuitRequested() { return gQuit != kNoQuit; }

void ClearQuit() { gQuit = kNoQuit; }

void NoteDesktopQuit() { gQuit = kQuitting; }

bool QuitSignalUntold() { return gQuit == kSignalled; }

bool TakeUntoldQuitSignal() {
  if (gQuit != kSignalled) return false;
  gQuit = kQuitting;
  return true;
}

void BeginBoxChild(std::function<void()>* whileShown) {
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(nullptr, OnForkInParent, OnForkInChild); });
  gWhileBoxShown = whileShown;
  gBoxParent = getpid();
  gChildrenBeforeCount = ReadChildren(gChildrenBefore, kMaxChildren);
  gBoxShowing = 1;
}

void EndBoxChild() {
  gBoxShowing = 0;
  gWhileBoxShown = nullptr;
}

}  // namespace platform
