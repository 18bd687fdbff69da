/* Preloaded into the game by end-to-end scripts: each frame the game shows (a swap of its GL
 * window) appends the wall-clock time in milliseconds to the file $QM_FRAME_LOG, so a script can
 * find the longest time between two frames over a stretch it chose. Not part of the product. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  static int fd = -2;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (fd == -2) {
    const char* path = getenv("QM_FRAME_LOG");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  real(window);
  if (fd >= 0) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    char line[32];
    int n = snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000);
    if (write(fd, line, (size_t)n) < 0) {
    }
  }
}
