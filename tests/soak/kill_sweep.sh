#!/usr/bin/env bash
# Kills the 3D game outright (SIGKILL) at a random moment 0-150 ms after Escape reached it in a warp
# run, when the menu stores the round and the place, and checks each time that the record
# is the one from before (no round, home) or the one of the run (round 1 with its clock start, far
# away): never a mix. Not part of ./test.
#
#   bash tests/soak/kill_sweep.sh [program folder] [runs]
# Defaults: build/release/Quillmere and 25 runs. Needs xvfb-run, xdotool, xwininfo, import and
# python3. Prints one line a run and a summary; exit 0 = every record whole.
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
prog="$(cd "${1:-$here/build/release/Quillmere}" && pwd)"
runs="${2:-25}"
for tool in xvfb-run xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
[ -x "$prog/quillmere" ] || { echo "no program in $prog"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cp "$here/tests/e2e/lib/threed.sh" "$here/tests/e2e/lib/screen.py" "$work/"

cat > "$work/sweep.sh" <<'SWEEP'
cd "$1"
runs="$2"
source ./threed.sh
export QUILLMERE_WINDOWED=0
HOLD=0.3
old=0 new=0 mixed=0
for run in $(seq "$runs"); do
  "$PY" -c "import sqlite3; c=sqlite3.connect('Quillmere.mdb'); c.execute(\"UPDATE Settings SET ScreenWidth=1024, ScreenHeight=768, GainMode=0, LocX=0, LocY=0, LocZ=0, WonTime=0, TooTime=0, SakeTime='', MuseTime='', DownTime='', BoxSize=150000, Score1st='1st 500(s)' WHERE ID=1\"); c.commit()"
  start_and_answer Return
  find_game || fail "no game window"
  for _ in $(seq 120); do shot; menu_shown && break; sleep 0.5; done
  click_play
  press 1
  sleep 0.5
  # xdotool takes most of 100 ms to start: the key reaches the game that long after it is run,
  # so the kill is timed from the start of xdotool over the key's way there and 150 ms after.
  delay="$("$PY" -c "import random; print(random.randint(0, 250) / 1000)")"
  xdotool keydown Escape &
  sender=$!
  sleep "$delay"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  wait "$sender"
  xdotool keyup Escape
  verdict="$("$PY" - <<'PY'
import sqlite3, datetime
c = sqlite3.connect("Quillmere.mdb")  # a hot journal is rolled back here, as the next start would
g, muse, x, y, z = c.execute("SELECT GainMode, MuseTime, LocX, LocY, LocZ FROM Settings WHERE ID=1").fetchone()
def is_date(t):
    try:
        datetime.datetime.strptime(t, "%Y-%m-%d %H:%M:%S")
        return True
    except (TypeError, ValueError):
        return False
if g == 0 and muse == "" and (x, y, z) == (0, 0, 0):
    print("old")
elif g == 1 and is_date(muse) and min(abs(x), abs(z)) >= 15000:
    print("new")
else:
    print("mixed: GainMode %r MuseTime %r at (%r, %r, %r)" % (g, muse, x, y, z))
PY
)"
  echo "run $run: killed ${delay}s after sending Escape: $verdict"
  case "$verdict" in
    old) old=$((old + 1)) ;;
    new) new=$((new + 1)) ;;
    *) mixed=$((mixed + 1)) ;;
  esac
done
echo "$runs runs: $old old, $new new, $mixed mixed"
[ "$mixed" = 0 ]
SWEEP

xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24 -noreset" bash "$work/sweep.sh" "$work" "$runs"
