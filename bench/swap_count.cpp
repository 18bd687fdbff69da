// Preloaded into the real program by city_fps.sh: counts the frames it shows. Every half second
// of swaps it rewrites QM_SWAP_LOG with "<swaps> <seconds on the steady clock> <CPU seconds of
// the whole process>", so that a reader takes two samples and divides; the program itself is not
// changed for the measurement.
#include <dlfcn.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

namespace {

using SwapFn = void (*)(void*);

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  static const auto real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  static const char* const log = std::getenv("QM_SWAP_LOG");
  static unsigned long long swaps = 0;
  static double written = 0;
  if (real) real(window);
  ++swaps;
  const double now = Now();
  if (!log || now - written < 0.5) return;
  written = now;
  if (std::FILE* f = std::fopen(log, "w")) {
    std::fprintf(f, "%llu %.6f %.6f\n", swaps, now, ProcessCpu());
    std::fclose(f);
  }
}
