#!/usr/bin/env bash
# A 3D game played end to end under Xvfb with the shipped city, its screens and sounds: Yes on the
# warning, Play in the menu, a ride-out driven out past the penalty line and back home (the second
# score is stored at once), then a second ride-out taken past the line, ended from the console by
# a warp home (a forfeit: the stored score stands) and the quit command. The settings record is
# checked after each step: the score texts, the saved round state and position, and DownTime.
# Called as: bash threed_round.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
for tool in Xvfb xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cp "$src/tests/e2e/lib/threed.sh" "$src/tests/e2e/lib/screen.py" "$work/"
# A known record: the display the screens are made for, no round, home, and marker scores.
python3 - "$work/Quillmere.mdb" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE Settings SET ScreenWidth=1024, ScreenHeight=768, MouseSensitivity=3, SoundEnabled=1, "
          "GainMode=0, LocX=0, LocY=0, LocZ=0, WonTime=0, TooTime=0, SakeTime='', MuseTime='', DownTime='', "
          "BoxSize=150000, Score1st='1st 7(s)', Score2nd='2nd 8(s) 9(s)' WHERE ID=1")
c.commit()
PY

cat > "$work/drive.sh" <<'DRIVE'
cd "$1"
source ./threed.sh
export QUILLMERE_WINDOWED=0

# Escape opens the menu, which stores the round state and the position: returns them.
visit_menu() {
  hold_until Escape menu_shown || fail "Escape does not open the menu"
  setting "GainMode, LocX, LocZ, WonTime, Score2nd"
}

# Holds a driving key for `secs` seconds.
drive() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
  sleep "$HOLD"
}

distance() { "$PY" -c "import math,sys; print(round(math.hypot(float(sys.argv[1]), float(sys.argv[2]))))" "$1" "$2"; }

# Drives forward from home until the penalty clock gives way (the menu shows round state 3),
# learning the speed on the way. Leaves the menu open; sets `forward` to the seconds driven and
# `won` to the penalty seconds the menu stored.
ride_out() {
  local chunk="$1" state x z scored far
  forward=0
  for _ in $(seq 20); do
    drive e "$chunk"
    forward="$("$PY" -c "print($forward + $chunk)")"
    read -r state x z won scored <<< "$(visit_menu)"
    far="$(distance "$x" "$z")"
    echo "after ${forward}s forward: round state $state at distance $far"
    [ "$state" = 3 ] && return 0
    [ "$state" = 2 ] || fail "the ride-out is not under way (round state $state)"
    # Another stretch, sized by the speed so far, a third longer than it should need.
    chunk="$("$PY" -c "import sys; d, t = float(sys.argv[1]), float(sys.argv[2]); print(min(60.0, max(1.0, (15001 - d) / max(d / t, 1.0) * 1.34)))" "$far" "$forward")"
    click_play
  done
  fail "the penalty clock did not give way"
}

# Keys and buttons are held this long, so that a frame sees them down (and, after, one sees them up).
HOLD=0.4
start_and_answer Return
find_game || fail "no game window"

# The menu is shown at the start; its pointer stands at the top-left corner.
for _ in $(seq 120); do shot; menu_shown && break; sleep 0.5; done
menu_shown || fail "no menu at the start"
click_play

# Full speed: the wheel adds to it once a frame while it turns.
xdotool click --repeat 40 --delay 250 4

# Round 1: ride out past the line and back home; the second score is stored at once.
ride_started="$(date +%s)"
drive 2 1
ride_out 4
click_play
back_started="$(date +%s)"
xdotool keydown d
stored=""
for _ in $(seq 600); do
  stored="$(setting Score2nd)"
  [ "$stored" != "2nd 8(s) 9(s)" ] && break
  sleep 0.2
done
xdotool keyup d
back_ended="$(date +%s)"
echo "stored after the ride home: $stored"
[[ "$stored" =~ ^2nd\ ([0-9]+)\(s\)\ ([0-9]+)\(s\)$ ]] || fail "no second score stored on arriving home: '$stored'"
pen="${BASH_REMATCH[1]}"
dark="${BASH_REMATCH[2]}"
# The penalty seconds are those the menu saw; the pitch black clock ran while driving home.
[ "$pen" = "$won" ] || fail "the stored penalty time $pen is not the $won s of the ride out"
[ "$dark" -le $((back_ended - ride_started + 2)) ] || fail "the pitch black time $dark is longer than the ride"
[ "$dark" -ge $(( (back_ended - back_started) / 2 )) ] || fail "the pitch black time $dark is shorter than the ride home"
[ "$(setting Score1st)" = "1st 7(s)" ] || fail "the first score changed"
first_score="$stored"

# Round 2: out past the line again, then warp home from the console: a forfeit.
drive 2 1
ride_out "$forward"
click_play
hold_until grave console_shown 20 || fail "the console key does not open the console"
type_line "warp 0,0"
sleep 1
[ "$(setting Score2nd)" = "$first_score" ] || fail "the warp home stored a score: $(setting Score2nd)"
type_line "quit"
wait_end
[ "$status" = 0 ] || fail "exit status $status after quit"
grep -q "^Orvanta Error" run.log && fail "an error report"

read -r state x y z <<< "$(setting "GainMode, LocX, LocY, LocZ")"
echo "after quit: round state $state at ($x, $y, $z), DownTime $(setting DownTime)"
[ "$state" = 0 ] || fail "the forfeited round is still stored as running (round state $state)"
[ "$(setting Score2nd)" = "$first_score" ] || fail "the stored second score changed"
"$PY" - "$x" "$y" "$z" <<'PY' || fail "the stored position is not home: ($x, $y, $z)"
import sys
sys.exit(0 if all(abs(float(v)) < 0.001 for v in sys.argv[1:]) else 1)
PY
"$PY" - "$(setting DownTime)" <<'PY' || fail "DownTime is not the time of the end: '$(setting DownTime)'"
import sys, datetime
t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%d %H:%M:%S")
sys.exit(0 if abs((datetime.datetime.now() - t).total_seconds()) < 120 else 1)
PY
echo "PASS"
DRIVE

# A server number of its own: other scripts starting at the default at the same moment would race.
in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/drive.sh" "$work"
