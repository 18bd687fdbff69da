#!/usr/bin/env bash
# The settings record while another program holds the database (an exclusive transaction of its
# own), under an X server of our own:
# - 3D, held when Escape opens the menu: frames keep coming (none waits out the close's two-second
#   wait), and the round, its clock and the place land once it is let go;
# - 3D, held when a round finishes: the score lands once it is let go;
# - held past the close, on every way a game ends (3D: quit, Exit, SIGTERM; flat: Escape, the close
#   button, SIGTERM, SIGHUP): the program ends by itself after its bounded wait, says on standard
#   error and in a box what it could not store and why, keeps it beside the database for the next
#   start, and the record is left whole.
# Called as: bash stored_record.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
for tool in Xvfb xdotool xwininfo import python3 cc; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cp "$src/tests/e2e/lib/threed.sh" "$src/tests/e2e/lib/screen.py" "$src/tests/e2e/lib/close_window.py" "$work/"
cc -shared -fPIC -O2 -o "$work/frame_gaps.so" "$src/tests/e2e/lib/frame_gaps.c" -ldl ||
  { echo "the frame recorder does not build"; exit 1; }

cat > "$work/drive.sh" <<'DRIVE'
cd "$1"
source ./threed.sh
export QUILLMERE_WINDOWED=0
# Every frame of the game is timed (the recorder is preloaded ahead of the sanitizer's runtime).
export QM_FRAME_LOG="$PWD/frames.log" LD_PRELOAD="$PWD/frame_gaps.so"
# Leaks are not this script's matter (the others check them): the sanitizer's leak scan is not
# made to run beside a preloaded library.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
HOLD=0.4
failures=0
soft_fail() { echo "FAIL: $*"; echo "--- program output"; cat run.log; failures=$((failures + 1)); }

click_at() {
  point_at "$1" "$2"
  xdotool mousedown 1
  sleep "$HOLD"
  xdotool mouseup 1
  sleep "$HOLD"
}
start_3d() {
  : > frames.log
  start_and_answer Return
  find_game || fail "no game window"
  for _ in $(seq 120); do shot; menu_shown && break; sleep 0.5; done
  menu_shown || fail "no menu at the start"
}
now_ms() { date +%s%3N; }

# The record as a whole, and one statement on it (run when nothing holds it).
record() { setting "GainMode, SakeTime, MuseTime, WonTime, TooTime, LocX, LocY, LocZ, DownTime, Score1st, Score2nd, BoxSize"; }
sql() { "$PY" -c "import sqlite3,sys; c=sqlite3.connect('Quillmere.mdb'); c.execute(sys.argv[1]); c.commit()" "$1"; }

# Another program's exclusive transaction on the database, from hold_db until release_db.
holder=""
hold_db() {
  rm -f holder.out
  "$PY" - > holder.out <<'PY' &
import sqlite3, time
c = sqlite3.connect("Quillmere.mdb", isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
print("held", flush=True)
time.sleep(120)
PY
  holder=$!
  for _ in $(seq 50); do grep -q held holder.out 2>/dev/null && return 0; sleep 0.1; done
  fail "the database could not be held"
}
release_db() { [ -n "$holder" ] && { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; holder=""; }; }
trap release_db EXIT

# The longest time allowed between two frames: 100 ms for the program as built for players; the
# sanitizer build draws its frames several times slower, so it gets 300 ms, still far below the
# seconds a save waiting on the database took.
# A save that waited for the database would hold a frame for the close's whole two-second wait;
# one short try does not. The bound sits between the two, far above what a loaded machine's
# frames take (seen: 700 ms with four tests beside this one on two cores): how smooth the frames
# are is a benchmark's question, not this test's.
longest_allowed=1500

# No frame more than $longest_allowed ms after the one before from $2 to $3 (ms, the ends counted
# as frames).
no_long_gap() {
  local gap frames
  read -r gap frames <<< "$("$PY" -c "
import sys
a, b = int(sys.argv[1]), int(sys.argv[2])
t = [a] + [int(l) for l in open('frames.log') if a <= int(l) <= b] + [b]
print(max(y - x for x, y in zip(t, t[1:])), len(t) - 2)" "$2" "$3")"
  echo "held $1: $frames frames in $(($3 - $2)) ms, the longest gap $gap ms"
  [ "$gap" -le "$longest_allowed" ] || soft_fail "a frame gap of $gap ms while the database was held $1"
}

# The report box (its caption is the program's name; SDL's boxes are found by class, not by name)
# is shown: answered with Return.
answer_report() {
  local box="" w
  # The box comes after the close's two-second wait; on a loaded machine much later.
  for _ in $(seq 600); do
    for w in $(xdotool search --class '' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ] && box="$w"
    done
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$box" ] || return 1
  sleep 0.5
  for _ in $(seq 20); do
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    sleep 0.5
    xwininfo -id "$box" 2>/dev/null | grep -q 'IsViewable' || return 0
  done
  return 1
}

# Each case starts afresh: what an earlier case left waiting for the next start goes too.
fresh_record() {
  rm -f Quillmere.mdb.pending
  sql "UPDATE Settings SET ScreenWidth=1024, ScreenHeight=768, MouseSensitivity=3, SoundEnabled=1, GainMode=0, LocX=0, LocY=0, LocZ=0, WonTime=0, TooTime=0, SakeTime='', MuseTime='', DownTime='', BoxSize=150000, Score1st='1st 500(s)', Score2nd='2nd 8(s) 9(s)', Score1=77, Score2=88, Score3=99 WHERE ID=1"
}

# 1. Held when Escape opens the menu during a warp run.
fresh_record
start_3d
click_play
press 1
sleep 1
hold_db
# No screenshots while the frames are timed: taking one holds the X server, and the frames with it.
t1="$(now_ms)"
press Escape
sleep 3
t2="$(now_ms)"
shot
menu_shown || fail "Escape does not open the menu"
no_long_gap "at Escape" "$t1" "$t2"
release_db
landed=""
for _ in $(seq 30); do
  [ "$(setting GainMode)" = 1 ] && [ -n "$(setting MuseTime)" ] && { landed=1; break; }
  sleep 0.2
done
[ -n "$landed" ] || soft_fail "the round did not land once the database was let go: $(record)"
read -r x z <<< "$(setting "LocX, LocZ")"
"$PY" -c "import sys; sys.exit(0 if min(abs(float(sys.argv[1])), abs(float(sys.argv[2]))) >= 15000 else 1)" "$x" "$z" ||
  soft_fail "the warp run's place did not land: ($x, $z)"
grep -q "now stored" run.log || soft_fail "the game did not say the waiting save went in"
kill -TERM "$pid"
wait_end
[ "$status" = 0 ] || soft_fail "exit status $status"
grep -q "could not be stored in" run.log && soft_fail "a report at the end, though everything was stored"

# 2. Held when a round finishes: a warp run saved close to home, 5 s into its clock, ends on the
# first frame of play.
fresh_record
sql "UPDATE Settings SET GainMode=1, MuseTime=datetime('now', 'localtime', '-10 seconds'), DownTime=datetime('now', 'localtime', '-5 seconds'), LocX=500, LocZ=500 WHERE ID=1"
start_3d
hold_db
point_at 511 66
t1="$(now_ms)"
xdotool mousedown 1
sleep "$HOLD"
xdotool mouseup 1
sleep 2
t2="$(now_ms)"
shot
not_menu || fail "Play does not close the menu"
no_long_gap "at a finished round" "$t1" "$t2"
release_db
score=""
for _ in $(seq 30); do
  score="$(setting Score1st)"
  [ "$score" != "1st 500(s)" ] && break
  sleep 0.2
done
[[ "$score" =~ ^1st\ ([0-9]+)\(s\)$ ]] && [ "${BASH_REMATCH[1]}" -ge 5 ] && [ "${BASH_REMATCH[1]}" -le 60 ] ||
  soft_fail "the finished round's score did not land: '$score'"
kill -TERM "$pid"
wait_end
[ "$status" = 0 ] || soft_fail "exit status $status"

# 3. Held past the close of the 3D game, for each way it ends.
for how in quit exit term; do
  fresh_record
  start_3d
  [ "$how" = exit ] || click_play
  before="$(record)"
  hold_db
  case "$how" in
    quit) hold_until grave console_shown 20 || fail "the console does not open"; type_line quit ;;
    exit) click_at 511 679 ;;
    term) kill -TERM "$pid" ;;
  esac
  answer_report || soft_fail "$how: no report box at the close"
  wait_end
  [ "$status" = 0 ] || soft_fail "$how: exit status $status"
  for what in "The round (GainMode 0" "The 3D game's end time (DownTime"; do
    grep -q "^Quillmere: $what.*could not be stored in .*Quillmere.mdb: database is locked" run.log ||
      soft_fail "$how: '$what' is not reported with the database's reason"
  done
  grep -q "^Quillmere: The position (" run.log || soft_fail "$how: the position is not reported"
  release_db
  [ -s Quillmere.mdb.pending ] || soft_fail "$how: what was not stored is not kept for the next start"
  [ "$(record)" = "$before" ] || soft_fail "$how: the record changed"
  [ "$(setting GainMode)" = 0 ] && [ "$(setting DownTime)" = "" ] || soft_fail "$how: something was stored: $(record)"
done

# 4. Held past the close of the flat game, for each way it ends.
for how in escape close term hup; do
  fresh_record
  ./quillmere > run.log 2>&1 &
  pid=$!
  wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
  [ -n "$wid" ] || fail "$how: no flat game window"
  sleep 0.5
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool keydown 1; sleep 0.15; xdotool keyup 1
  sleep 1.2
  hold_db
  case "$how" in
    escape) xdotool keydown Escape; sleep 0.15; xdotool keyup Escape ;;
    close) "$PY" ./close_window.py "$wid" ;;
    term) kill -TERM "$pid" ;;
    hup) kill -HUP "$pid" ;;
  esac
  answer_report || soft_fail "flat $how: no report box at the close"
  wait_end
  [ "$status" = 0 ] || soft_fail "flat $how: exit status $status"
  grep -q "^Quillmere: The flat game's times (Score: 1st [1-9].*could not be stored in .*Quillmere.mdb: database is locked" run.log ||
    soft_fail "flat $how: the times are not reported with the database's reason"
  release_db
  [ -s Quillmere.mdb.pending ] || soft_fail "flat $how: the times are not kept for the next start"
  [ "$(setting "Score1, Score2, Score3")" = "77 88 99" ] || soft_fail "flat $how: the times changed"
done

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS"
DRIVE

in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/drive.sh" "$work"
