#!/usr/bin/env bash
# The 3D start under Xvfb: No on the warning ends at once; Yes gives a full-screen frame that a
# SIGTERM ends cleanly, with DownTime stored in the database.
# Called as: bash threed_start.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in xvfb-run xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"

cat > "$work/drive.sh" <<'DRIVE'
set -uo pipefail
cd "$1"
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" QUILLMERE_WINDOWED=0
pid=""
fail() { echo "FAIL: $*"; echo "--- program output"; cat run.log 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }
downtime() { python3 -c "import sqlite3; print(sqlite3.connect('Quillmere.mdb').execute('SELECT DownTime FROM Settings WHERE ID=1').fetchone()[0] or '')"; }

# The warning box: SDL's boxes are found by class, not by name; Return answers the default (Yes).
answer_box() {
  local key="$1" box="" w
  for _ in $(seq 300); do
    for w in $(xdotool search --class '' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ] && box="$w"
    done
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no warning box"
  xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
  sleep 0.3
  xdotool key "$key"
}

wait_end() {
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid"
}

before="$(downtime)"

# 1. Escape answers No: the program ends before any game window or database change.
./quillmere /3d > run.log 2>&1 &
pid=$!
answer_box Escape
wait_end || fail "exit status $? after No"
[ -z "$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null)" ] || fail "a game window after No"
[ "$(downtime)" = "$before" ] || fail "DownTime changed after No"

# 2. Return answers Yes: the game covers the screen until SIGTERM.
./quillmere /3d > run.log 2>&1 &
pid=$!
answer_box Return
game=""
for _ in $(seq 300); do
  game="$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null | head -1)"
  [ -n "$game" ] && break
  sleep 0.1
done
[ -n "$game" ] || fail "no game window"
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
eval "$(xdotool getwindowgeometry --shell "$game")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] ||
  fail "window at ${WIDTH}x${HEIGHT}+${X}+${Y}, not covering the 1024x768 screen"
import -window root shot.png || fail "no screenshot"
# The root window is white (-wr): any of it left shows the frame does not cover the screen.
stats="$(convert shot.png -format '%[fx:mean] %[fx:maxima]' info:)"
mean="${stats% *}"
maxima="${stats#* }"
echo "screenshot mean $mean, brightest $maxima"
if grep -q "Map not found!" run.log; then
  # No map: the black background with black fog everywhere.
  [ "$maxima" = 0 ] || fail "an empty scene should be black everywhere (brightest $maxima)"
else
  python3 -c "import sys; sys.exit(0 if float('$mean') < 0.95 else 1)" || fail "the screen is white: no frame shown"
fi

kill -TERM "$pid"
wait_end || fail "exit status $? after SIGTERM"
stored="$(downtime)"
echo "DownTime stored: $stored"
[[ "$stored" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "DownTime not written: '$stored'"
python3 - "$stored" <<'PY' || fail "DownTime is not the time of the end"
import sys, datetime
t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%d %H:%M:%S")
sys.exit(0 if abs((datetime.datetime.now() - t).total_seconds()) < 120 else 1)
PY
echo "PASS"
DRIVE

xvfb-run -a -s "-screen 0 1024x768x24 -wr" bash "$work/drive.sh" "$work"
