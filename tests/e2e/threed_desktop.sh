#!/usr/bin/env bash
# The 3D game on ordinary desktops, under X servers of our own at 1920x1080 and 1280x1024, without
# and (where openbox is installed) with a window manager:
# - windowed (QUILLMERE_WINDOWED=1, the record's 1024x768), the window and its frame lie wholly on
#   the screen;
# - at the menu at rest no new frames are made; with the menu closed over an empty world (no map,
#   so frames are cheap), where the buffer swap does not wait for the display (Xvfb, llvmpipe),
#   the frames over 5 s stay within the refresh rate (Xvfb gives none: the game's 60 Hz);
# - with SDL choosing the sound driver on a machine without a sound card, alsa-lib says nothing on
#   standard error and the game says in one line that sound is off.
# Called as: bash threed_desktop.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
for tool in Xvfb xdotool xwininfo import python3 cc; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
pid=""
wm=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$prog"/. "$work/"
cp "$src/tests/e2e/lib/threed.sh" "$src/tests/e2e/lib/screen.py" "$work/"
cc -shared -fPIC -O2 -o "$work/frame_gaps.so" "$src/tests/e2e/lib/frame_gaps.c" -ldl ||
  { echo "the frame recorder does not build"; exit 1; }
cd "$work"
rm -f Data/Objects/Worlds/city.px
source ./threed.sh
HOLD=0.15
export QUILLMERE_WINDOWED=1
# Every frame of the game is timed (the recorder is preloaded ahead of the sanitizer's runtime);
# leaks are the other scripts' matter: the leak scan is not made to run beside a preloaded library.
export QM_FRAME_LOG="$PWD/frames.log"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
REFRESH=60

# The window that holds `1` on the screen: the window manager's frame round it, if any.
outermost() {
  local w="$1" parent root
  root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
  while :; do
    parent="$(xwininfo -tree -id "$w" | awk '/Parent window id:/ {print $4}')"
    [ -z "$parent" ] || [ $((parent)) = $((root)) ] && break
    w="$parent"
  done
  echo "$w"
}
# "x y width height" of a window on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
on_screen() {
  local what="$1" x y w h
  read -r x y w h <<< "$2"
  echo "$what: $w x $h at ($x, $y) on $sw x $sh"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
    fail "$case: $what is not wholly on the screen"
}
# Frames of the log from `from` (ms) on: "count first last".
frames_since() {
  awk -v from="$1" '$1 >= from {n++; if (!f) f = $1; l = $1} END {printf "%d %.0f %.0f\n", n, f, l}' frames.log
}

cases=("1920x1080 none" "1280x1024 none")
if command -v openbox >/dev/null; then
  cases+=("1920x1080 openbox" "1280x1024 openbox")
else
  echo "openbox is not installed: the window manager's cases are left out"
fi
first=1
checked=0
for case in "${cases[@]}"; do
  read -r size manager <<< "$case"
  read -r sw sh <<< "${size/x/ }"
  start_xvfb -screen 0 "${size}x24" -noreset || { echo "no X server came up"; exit 1; }
  if [ "$manager" = openbox ]; then
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
  # SDL picks the sound driver the first time (ALSA on this machine, which has no sound card).
  if [ "$first" = 1 ]; then unset SDL_AUDIODRIVER; else export SDL_AUDIODRIVER=dummy; fi
  rm -f frames.log
  LD_PRELOAD="$PWD/frame_gaps.so" start_and_answer Return
  find_game || fail "$case: no game window"
  # The window is placed once its frame is made: wait until frames come.
  for _ in $(seq 300); do [ -s frames.log ] && break; sleep 0.1; done
  [ -s frames.log ] || fail "$case: no frame shown"
  sleep 1
  on_screen "the window" "$(geometry "$game")"
  [ "$manager" = none ] || on_screen "its frame" "$(geometry "$(outermost "$game")")"

  # The menu at rest makes no new frames: the picture stands.
  from="$(tail -1 frames.log)"
  sleep 3
  read -r n t0 t1 <<< "$(frames_since "$((from + 1))")"
  echo "$case: $n frames in 3 s at the menu at rest"
  # (An exposure or a focus change may ask for one or two; an unchanged menu redrawn makes 180.)
  [ "$n" -le 10 ] || fail "$case: the menu at rest makes new frames"
  # The menu closed (Play) over an empty world (no map): every frame is drawn, cheaply, and the
  # frames over about 5 s stay within the refresh rate. The menu's pointer follows relative motion
  # and stops at the frame's edges: pushed into the corner, then onto Play.
  closed=0
  for _ in 1 2 3 4 5; do
    xdotool mousemove_relative -- -4000 -4000
    sleep 0.2
    xdotool mousemove_relative -- 511 66
    sleep 0.2
    xdotool mousedown 1
    sleep 0.4
    xdotool mouseup 1
    sleep 0.5
    from="$(tail -1 frames.log)"
    for _ in $(seq 30); do
      read -r n t0 t1 <<< "$(frames_since "$((from + 1))")"
      [ "$n" -ge 10 ] && { closed=1; break; }
      sleep 0.1
    done
    [ "$closed" = 1 ] && break
  done
  [ "$closed" = 1 ] || fail "$case: Play does not close the menu"
  from="$(tail -1 frames.log)"
  sleep 5
  read -r n t0 t1 <<< "$(frames_since "$from")"
  # n frames span n - 1 periods; the pacer lets a frame end an eighth of a period early, and one
  # late frame may be followed by one early; the log counts in whole milliseconds.
  limit="$("$PY" -c "print(int($REFRESH * ($t1 - $t0) / 1000) + 4)")"
  echo "$case: $n frames in $((t1 - t0)) ms with the menu closed (at most $limit)"
  [ "$n" -ge 25 ] || fail "$case: the frames do not flow with the menu closed"
  [ "$n" -le "$limit" ] || fail "$case: more frames than the display's refresh rate"

  kill -TERM "$pid"
  wait_end
  [ "$status" = 0 ] || fail "$case: exit status $status after SIGTERM"
  if [ "$first" = 1 ]; then
    grep -q "ALSA lib" run.log && fail "alsa-lib's own lines reach standard error"
    said="$(grep -c "^Quillmere: sound is off (" run.log)"
    [ "$said" = 1 ] || fail "'sound is off' said $said times, not once"
  fi
  pid=""
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; wm=""; }
  stop_xvfb
  first=0
  checked=$((checked + 1))
done
[ "$checked" = "${#cases[@]}" ] || fail "$checked of ${#cases[@]} cases were checked"
echo "3D on the desktop: ok"
