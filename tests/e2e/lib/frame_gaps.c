/* Preloaded into the game by end-to-end scripts: each frame the game shows (a swap of its GL
 * window) appends the wall-clock time in milliseconds to the file $QM_FRAME_LOG, and each turn of
 * its loop (a pump of its events: the last SDL_PollEvent of a pump finds none) to $QM_TURN_LOG,
 * so a script can count the frames or find the longest time between two turns over a stretch it
 * chose. A menu at rest shows no new frame, but its loop turns. Not part of the product. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* Appends the time now to the log `variable` names (opened once into *fd). */
static void Mark(int* fd, const char* variable) {
  if (*fd == -2) {
    const char* path = getenv(variable);
    *fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (*fd < 0) return;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  char line[32];
  int n = snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000);
  if (write(*fd, line, (size_t)n) < 0) {
  }
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  static int fd = -2;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  Mark(&fd, "QM_FRAME_LOG");
}

int SDL_PollEvent(void* event) {
  static int (*real)(void*);
  static int fd = -2;
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
  int got = real(event);
  if (!got) Mark(&fd, "QM_TURN_LOG");
  return got;
}
