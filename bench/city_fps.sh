#!/usr/bin/env bash
# Frames per second of the real /3d game in the shipped city, counted from its buffer swaps under
# a private Xvfb: Yes on the warning, the swaps and the CPU of `seconds` at the idle menu, then
# Play and the swaps of `seconds` at rest, from the start at the origin and from the park corner
# (-9000, -10300).
# Usage: bash bench/city_fps.sh <program folder> <libswap_count.so> [seconds=12] [desktop=1280x1024]
#          [frame=1024x768] [runs=3]
# The frame is the game's ScreenWidth x ScreenHeight, scaled into the desktop as the game does.
# Besides frames per second it gives the process's CPU time a frame (all threads): with
# LP_NUM_THREADS=0 in the environment Mesa draws on the game's thread, and that figure moves far
# less with the machine's load than the frame rate.
set -uo pipefail
prog="${1:?program folder (build/release/Quillmere)}"
counter="$(realpath "${2:?the swap counter (build/release/bench/libswap_count.so)}")"
secs="${3:-12}"
desktop="${4:-1280x1024}"
frame="${5:-1024x768}"
runs="${6:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/under_xvfb.sh"
program_under_xvfb "$prog" "$desktop" xdotool xwininfo import python3
cp "$here/../tests/e2e/lib/threed.sh" "$here/../tests/e2e/lib/screen.py" "$work/"
export QUILLMERE_WINDOWED=0
source ./threed.sh

# Most of the screen near-white: the menu's background is up.
menu_up() {
  shot
  "$PY" - <<'PY'
import sys
sys.path.insert(0, ".")
import screen
pixels, w, h = screen.load()
white = sum(1 for i in range(0, len(pixels), 3 * 97) if min(pixels[i:i + 3]) >= 200)
sys.exit(0 if white * 97 * 2 > w * h else 1)
PY
}
# The pointer pushed into the top-left corner, then onto Play (396..626 x 50..83 of the frame).
press_play() {
  xdotool mousemove_relative -- -4000 -4000
  sleep 0.2
  xdotool mousemove_relative -- 511 66
  sleep 0.2
  # Held long enough that a frame sees the button down, and after it one sees it up.
  xdotool mousedown 1
  sleep 0.4
  xdotool mouseup 1
  sleep 0.4
}
sample() { cat swaps.log 2>/dev/null; }
clk="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
median() { sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

read -r fw fh <<< "${frame/x/ }"
for place in "origin 0 0" "park -9000 -10300"; do
  read -r name x z <<< "$place"
  "$PY" - "$fw" "$fh" "$x" "$z" <<'PY'
import sqlite3, sys
c = sqlite3.connect("Quillmere.mdb")
c.execute("UPDATE Settings SET ScreenWidth=?, ScreenHeight=?, GainMode=0, LocX=?, LocY=0, LocZ=?, "
          "SoundEnabled=1 WHERE ID=1", [int(v) for v in sys.argv[1:5]])
c.commit()
PY
  fps=()
  cpu=()
  menu_fps=()
  menu_cpu=()
  for run in $(seq "$runs"); do
    rm -f swaps.log
    LD_PRELOAD="$counter" QM_SWAP_LOG="$work/swaps.log" start_and_answer Return
    find_game || fail "no game window"
    for _ in $(seq 120); do menu_up && break; sleep 0.5; done
    # The menu at rest: frames a second and the share of one core the whole process takes (from
    # /proc: a menu at rest may show no new frame, and then the swap log stands still).
    sleep 2
    read -r m0 _ <<< "$(sample)"
    k0="$(cpu_ticks)"
    u0="$(date +%s.%N)"
    sleep "$secs"
    read -r m1 _ <<< "$(sample)"
    k1="$(cpu_ticks)"
    u1="$(date +%s.%N)"
    menu_fps+=("$("$PY" -c "print(round(($m1 - $m0) / ($u1 - $u0), 1))")")
    menu_cpu+=("$("$PY" -c "print(round(100 * ($k1 - $k0) / $clk / ($u1 - $u0), 1))")")
    echo "$name run $run: idle menu ${menu_fps[-1]} fps, ${menu_cpu[-1]}% of a core"
    for _ in 1 2 3 4 5; do press_play; menu_up || break; done
    menu_up && fail "Play does not close the menu"
    sleep 2
    read -r n0 t0 c0 <<< "$(sample)"
    sleep "$secs"
    read -r n1 t1 c1 <<< "$(sample)"
    kill -TERM "$pid"; wait "$pid"
    f="$("$PY" -c "print(round(($n1 - $n0) / ($t1 - $t0), 1))")"
    c="$("$PY" -c "print(round(1000 * ($c1 - $c0) / ($n1 - $n0), 2))")"
    fps+=("$f")
    cpu+=("$c")
    echo "$name run $run: $f fps, $c ms of CPU a frame (every thread)"
  done
  echo "$name: idle menu median $(printf '%s\n' "${menu_fps[@]}" | median) fps," \
    "$(printf '%s\n' "${menu_cpu[@]}" | median)% of a core"
  echo "$name: median $(printf '%s\n' "${fps[@]}" | median) fps," \
    "$(printf '%s\n' "${cpu[@]}" | median) ms of CPU a frame (desktop $desktop, frame $frame)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
