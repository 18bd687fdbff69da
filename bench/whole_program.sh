#!/usr/bin/env bash
# Whole-program figures under a private Xvfb: the flat game's idle CPU and peak memory, and the
# time from start to the first drawn frame for the flat game and for /3d (from answering Yes);
# beside /3d, the bare window's start to its first frame (bare_window, built with the benchmarks:
# SDL's video, a full-screen GL 3.3 window, one textured shader, one swap), the two taking turns,
# and the ratio of the two run by run.
# Usage: bash bench/whole_program.sh <program folder> [runs=5] [idle seconds=30] [bare_window]
# (bare_window defaults to bench/bare_window beside the program folder's build).
# Prints one line per run and the medians. Needs Xvfb, xdotool, xwininfo.
set -uo pipefail
prog="${1:?program folder (build/release/Quillmere)}"
runs="${2:-5}"
idle="${3:-30}"
bare="$(realpath "${4:-$prog/../bench/bare_window}" 2>/dev/null)"
[ -x "$bare" ] || { echo "no bare_window program (build the benchmarks, or name it)"; exit 2; }
source "$(dirname "$0")/under_xvfb.sh"
program_under_xvfb "$prog" 1280x1024 xdotool xwininfo python3
export SDL_AUDIODRIVER=dummy QUILLMERE_WINDOWED=0 QM_FRAME_MARK="$work/marks"

now() { date +%s.%N; }
clk="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
mark() { awk -v w="$1" '$1 == w {print $2; exit}' marks 2>/dev/null; }
median() { grep . | sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

flat_ms=(); idle_pct=(); hwm_mb=(); threed_ms=(); bare_ms=(); ratios=()
# The bare window: its start to its first frame, in ms (empty when it gave no mark).
bare_run() {
  rm -f marks
  local t0 tb
  t0="$(now)"
  "$bare" >bare.log 2>&1
  tb="$(mark bare)"
  [ -n "$tb" ] && python3 -c "print(round(($tb - $t0) * 1000))"
}
for run in $(seq "$runs"); do
  # The flat game: start to first frame, then idle CPU and peak memory.
  rm -f marks
  t0="$(now)"
  ./quillmere > flat.log 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -n "$(mark flat)" ] && break; sleep 0.05; done
  t1="$(mark flat)"
  # A program without the first-frame mark (an older build) still gives the idle figures.
  kill -0 "$pid" 2>/dev/null || { echo "flat run $run: the program ended"; cat flat.log; exit 1; }
  sleep 2  # past start-up
  c0="$(cpu_ticks "$pid")"; s0="$(now)"
  sleep "$idle"
  c1="$(cpu_ticks "$pid")"; s1="$(now)"
  hwm="$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")"
  kill -TERM "$pid"; wait "$pid"
  f_ms=-
  [ -n "$t1" ] && f_ms="$(python3 -c "print(round(($t1 - $t0) * 1000))")" && flat_ms+=("$f_ms")
  f_pct="$(python3 -c "print(round(100 * ($c1 - $c0) / $clk / ($s1 - $s0), 2))")"
  f_mb="$(python3 -c "print(round($hwm / 1024, 1))")"
  idle_pct+=("$f_pct"); hwm_mb+=("$f_mb")

  # The bare window goes first in odd runs and last in even ones.
  b_ms=""
  [ $((run % 2)) = 1 ] && b_ms="$(bare_run)"

  # /3d: from answering Yes to the first frame of the world.
  rm -f marks
  ./quillmere /3d > 3d.log 2>&1 &
  pid=$!
  box=""
  for _ in $(seq 300); do
    for w in $(xdotool search --class '' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ] && box="$w"
    done
    [ -n "$box" ] && break
    sleep 0.1
  done
  ty=""
  if [ -n "$box" ]; then
    sleep 0.5
    for _ in 1 2 3 4 5; do
      xdotool windowfocus --sync "$box" 2>/dev/null
      ty="$(now)"
      xdotool key Return
      for _ in $(seq 20); do
        xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break 2
        sleep 0.1
      done
    done
  fi
  for _ in $(seq 200); do [ -n "$(mark 3d)" ] && break; sleep 0.05; done
  t3="$(mark 3d)"
  kill -TERM "$pid" 2>/dev/null; wait "$pid"
  if [ -n "$ty" ] && [ -n "$t3" ]; then
    d_ms="$(python3 -c "print(round(($t3 - $ty) * 1000))")"
    threed_ms+=("$d_ms")
  else
    d_ms="-"
  fi
  [ $((run % 2)) = 0 ] && b_ms="$(bare_run)"
  ratio="-"
  if [ -n "$b_ms" ]; then
    bare_ms+=("$b_ms")
    if [ "$d_ms" != "-" ]; then
      ratio="$(python3 -c "print(round($d_ms / $b_ms, 2))")"
      ratios+=("$ratio")
    fi
  fi
  echo "run $run: flat first frame ${f_ms} ms, idle ${f_pct}% of a core, VmHWM ${f_mb} MB; /3d Yes to first frame ${d_ms} ms; bare window start to first frame ${b_ms:--} ms; /3d over bare ${ratio}"
done
echo "median: flat first frame $(printf '%s\n' "${flat_ms[@]}" | median) ms," \
  "idle $(printf '%s\n' "${idle_pct[@]}" | median)% of a core," \
  "VmHWM $(printf '%s\n' "${hwm_mb[@]}" | median) MB;" \
  "/3d Yes to first frame $(printf '%s\n' "${threed_ms[@]}" | median) ms;" \
  "bare window $(printf '%s\n' "${bare_ms[@]}" | median) ms; /3d over bare $(printf '%s\n' "${ratios[@]}" | median)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
