// CPU time of one flat game tick: the model alone, and the model with the window's drawing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "flat/FlatView.h"
#include "flat/frmQuillmere.h"
#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Random.h"

namespace {

// A busy tick: thrusting, turning and firing, so the figure moves and shots fly.
void Busy(flat::frmQuillmere& form) {
  form.Form_Load(nullptr);
  form.Form_Resize(flat::frmQuillmere::kDesignClientWidth, flat::frmQuillmere::kDesignClientHeight);
  form.KeysDown = flat::KeyUp | flat::KeyRight | flat::KeySpace;
}

void BM_FlatTickModel(benchmark::State& state) {
  platform::EventPump pump;
  platform::SystemClock clock;
  platform::Random random(7);
  flat::frmQuillmere form(pump, clock, random);
  Busy(form);
  for (auto _ : state) {
    form.Timer1_Timer();
    form.Picture1.TakeDots();  // what the view would take
    benchmark::DoNotOptimize(form.OffsetX);
  }
}
BENCHMARK(BM_FlatTickModel);

void BM_FlatTickWithDrawing(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  platform::EventPump pump;
  platform::SystemClock clock;
  platform::Random random(7);
  flat::frmQuillmere form(pump, clock, random);
  flat::FlatView view(form);
  Busy(form);
  view.Show();
  for (auto _ : state) {
    form.Timer1_Timer();
    view.Draw();
  }
}
BENCHMARK(BM_FlatTickWithDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
