#!/usr/bin/env bash
# Another client takes the game's window away (XDestroyWindow on it, from a connection of its
# own), under an X server of our own. The program meets X errors on its own window (BadWindow,
# BadDrawable) and ends in order instead of dying in Xlib:
# - the flat game during a warp run: it ends by itself, fails (non-zero), says why on standard
#   error, and the run's seconds so far are stored;
# - the 3D game at its menu: the same, and the session's end is stored (DownTime, the round).
# Called as: bash window_taken.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
for tool in Xvfb xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$prog"/. "$work/"
cp "$src/tests/e2e/lib/threed.sh" "$src/tests/e2e/lib/screen.py" \
  "$src/tests/e2e/lib/destroy_window.py" "$work/"
cd "$work"
start_xvfb -screen 0 1024x768x24 -noreset || { echo "no X server came up"; exit 1; }
source ./threed.sh
export QUILLMERE_WINDOWED=0
# Leaks are the other scripts' matter: the leak scan at the end of a 3D game can fail on its own
# now and then ("Tracer caught signal 11"), which would look like the status this script checks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
HOLD=0.15
sql() {
  "$PY" -c "import sqlite3,sys; c=sqlite3.connect('Quillmere.mdb'); c.execute(sys.argv[1]); c.commit()" "$1"
}
# Status 1 and the reason said; a sanitizer's report would also end it non-zero, so none may show.
ended_failing() {
  [ "$status" = 1 ] || fail "$1: exit status $status after losing the window, not 1"
  grep -q "ERROR: .*Sanitizer" run.log && fail "$1: the sanitizer found a fault"
  grep -q "^Quillmere: the game's window was taken away (Bad\(Window\|Drawable\) (request" run.log ||
    fail "$1: standard error does not say the window was taken away"
}

# The flat game: a warp run, then its window destroyed while the clock runs.
sql "UPDATE Settings SET Score1=0, Score2=5, Score3=6 WHERE ID=1"
./quillmere > run.log 2>&1 &
pid=$!
wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
[ -n "$wid" ] || fail "flat: no window"
xdotool windowfocus --sync "$wid" 2>/dev/null
# Keys are read per tick: held well past one.
xdotool keydown 1
sleep 0.3
xdotool keyup 1
# The warp clock counts second boundaries: past two of them, at least one is crossed.
sleep 2.2
"$PY" destroy_window.py "$wid" || fail "flat: the window could not be destroyed"
wait_end
echo "flat: exit status $status; $(setting 'Score1, Score2, Score3')"
ended_failing flat
read -r s1 s2 s3 <<< "$(setting 'Score1, Score2, Score3')"
[ "$s1" -ge 1 ] || fail "flat: the warp run's seconds are not stored (Score1 $s1)"
[ "$s2" = 5 ] && [ "$s3" = 6 ] || fail "flat: the ride-out times changed ($s2 $s3)"

# The 3D game: at its menu, the window destroyed; the end of the session is stored.
sql "UPDATE Settings SET DownTime=NULL, GainMode=0 WHERE ID=1"
start_and_answer Return
find_game || fail "3D: no game window"
for _ in $(seq 100); do shot; menu_shown && break; sleep 0.3; done
menu_shown || fail "3D: the menu is not shown"
"$PY" destroy_window.py "$game" || fail "3D: the window could not be destroyed"
wait_end
echo "3D: exit status $status; DownTime $(setting DownTime)"
ended_failing 3D
[ -n "$(setting DownTime)" ] || fail "3D: DownTime is not stored"
pid=""
echo "window taken: ok"
