#!/usr/bin/env bash
# Both games on a Wayland compositor with no X at all for the game (WAYLAND_DISPLAY set, DISPLAY
# unset): weston's X11 backend inside an X server of the script's own gives a compositor with a
# seat; keys go to weston's window and on to the game, screenshots of the X server show what
# weston draws. The flat game shows its picture, plays a ride-out and stores it at Escape; the 3D
# start question is the program's own box (SDL's needs zenity there): Escape answers No, Return
# Yes and the game comes up, then ends on SIGTERM with its end stored.
# Called as: bash wayland_desktop.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in weston Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }
if [ -z "${QM_UNDER_XVFB:-}" ]; then
  source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
  QM_UNDER_XVFB=1 in_xvfb -screen 0 1024x768x24 -noreset -- bash "$0" "$@"
  exit $?
fi

work="$(mktemp -d)"
weston_pid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$weston_pid" ] && { kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$prog"/. "$work/game/"
cd "$work/game"
export SDL_AUDIODRIVER=dummy
# SDL 2.26's Wayland driver leaves buffers behind in the libraries it loads and unloads itself
# (libxkbcommon, libwayland-client, libdecor): a bare SDL window on weston with no code of ours
# leaks the same, reported against modules already gone, which no suppression can name. Our own
# code on these paths is leak-checked by the X11 scripts.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  exit 1
}

setting() {
  python3 -c "import sqlite3,sys; print(*('' if v is None else v for v in sqlite3.connect('Quillmere.mdb').execute('SELECT ' + sys.argv[1] + ' FROM Settings WHERE ID=1').fetchone()))" "$1"
}

# How many pixels of the screen have each colour given as "r,g,b", or for "bright", how many have
# every channel at 200 or more (one count a line).
count_colours() {
  import -window root -depth 8 "$work/shot.ppm" 2>/dev/null || fail "no screenshot"
  python3 - "$work/shot.ppm" "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts, at = [], 0
while len(parts) < 4:
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    parts.append(data[start:at])
pixels = data[at + 1:]
counts = {}
for i in range(0, len(pixels), 3):
    key = pixels[i:i + 3]
    counts[key] = counts.get(key, 0) + 1
for arg in sys.argv[2:]:
    if arg == "bright":
        print(sum(n for k, n in counts.items() if min(k) >= 200))
    else:
        print(counts.get(bytes(int(c) for c in arg.split(",")), 0))
PY
}

# Waits (at most `limit` seconds of screenshots) until at least `least` pixels have colour `rgb`.
wait_colour() {
  local rgb="$1" least="$2" limit="$3" t
  for t in $(seq "$limit"); do
    [ "$(count_colours "$rgb")" -ge "$least" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 1
  done
  return 1
}

# The game reads a key once per tick: hold it longer than one.
tap() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

wait_end() {
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end ($1)"
  status=0
  wait "$pid" || status=$?
  pid=""
}

# The compositor, with a socket of its own in a runtime folder of its own.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --use-pixman --socket=quillmere-test --width=1024 --height=768 \
  --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
output=""
for _ in $(seq 300); do
  output="$(xdotool search --class '^weston' 2>/dev/null | head -1)"
  [ -n "$output" ] && xwininfo -id "$output" 2>/dev/null | grep -q IsViewable &&
    [ -S "$XDG_RUNTIME_DIR/quillmere-test" ] && break
  output=""
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended"
  sleep 0.1
done
[ -n "$output" ] || fail "weston's window did not come up"
# No window manager here: the keyboard goes to the window under the pointer, weston's.
xdotool mousemove --sync 512 400
xdotool windowfocus --sync "$output" 2>/dev/null || xdotool windowfocus "$output"
# Run in the background as the game itself (exec), so its id is the game's.
game() { exec env -u DISPLAY WAYLAND_DISPLAY=quillmere-test ./quillmere "$@"; }

# 1. The flat game: its window with the green home circle (0, 192, 0) and yellow craft.
python3 -c "import sqlite3; c=sqlite3.connect('Quillmere.mdb'); c.execute('UPDATE Settings SET Score1=77, Score2=99, Score3=98'); c.commit()"
game >"$work/flat.log" 2>&1 &
pid=$!
wait_colour 0,192,0 200 60 || fail "no flat picture with the green circle on weston"
read -r green yellow <<<"$(count_colours 0,192,0 255,255,0 | xargs)"
[ "$yellow" -ge 20 ] || fail "no yellow craft on weston ($yellow pixels)"
echo "flat game on weston: $green green and $yellow yellow pixels"
# A ride-out: its penalty clock runs until Escape closes the window and stores it.
tap 2
sleep 2.4
tap Escape
wait_end "Escape in the flat game"
[ "$status" = 0 ] || fail "the flat game exited $status after Escape"
read -r s1 s2 s3 <<<"$(setting 'Score1, Score2, Score3')"
echo "stored after Escape: $s1 $s2 $s3"
[ "$s1" = 77 ] || fail "Score1 changed: $s1"
[ "$s2" -ge 1 ] && [ "$s2" -le 30 ] && [ "$s3" = 0 ] ||
  fail "the ride-out's penalty clock was not stored (Score2 $s2, Score3 $s3)"

# 2. The 3D start question in the program's own box (its face 236, 233, 216), on no terminal.
box_face=236,233,216
python3 -c "import sqlite3; c=sqlite3.connect('Quillmere.mdb'); c.execute(\"UPDATE Settings SET DownTime='2001-01-01 00:00:00' WHERE ID=1\"); c.commit()"
game /3d </dev/null >"$work/no.log" 2>&1 &
pid=$!
wait_colour "$box_face" 5000 60 || fail "no start question on weston"
tap Escape
wait_end "Escape on the start question"
[ "$status" = 0 ] || fail "No on the start question exited $status"
[ "$(setting DownTime)" = "2001-01-01 00:00:00" ] || fail "the database changed after No"
grep -q "Orvanta Error" "$work/no.log" && fail "an error report after No"

game /3d </dev/null >"$work/yes.log" 2>&1 &
pid=$!
wait_colour "$box_face" 5000 60 || fail "no start question on weston (second start)"
tap Return
# Yes: the game comes up full screen with its menu, whose background is near white; the box goes.
up=""
for _ in $(seq 120); do
  read -r face white <<<"$(count_colours "$box_face" bright | xargs)"
  [ "$face" -lt 1000 ] && [ "$white" -ge 500000 ] && { up=1; break; }
  kill -0 "$pid" 2>/dev/null || fail "the 3D game ended after Yes"
  sleep 1
done
[ -n "$up" ] || fail "the 3D game did not come up after Return (box face $face, near white $white)"
kill -TERM "$pid"
wait_end "SIGTERM in the 3D game"
[ "$status" = 0 ] || fail "the 3D game exited $status after SIGTERM"
[ "$(setting DownTime)" != "2001-01-01 00:00:00" ] || fail "the 3D game's end was not stored"
echo "wayland desktop: all passed"
