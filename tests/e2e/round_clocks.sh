#!/usr/bin/env bash
# The 3D round's clocks across starts and kills, under an X server of our own:
# - a stored round whose clock starts tomorrow (a hand edit, or a clock set back) is not resumed:
#   after Play and quit the stored first score is still the one it was, and the start says why;
# - a ride-out saved by the menu and killed, a game closed ninety seconds before it: the next start
#   brings the round back with the time played, never a negative one.
# Called as: bash round_clocks.sh <program folder> <source dir>; 77 = skipped.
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

cat > "$work/drive.sh" <<'DRIVE'
cd "$1"
source ./threed.sh
export QUILLMERE_WINDOWED=0
HOLD=0.4
sql() { "$PY" -c "import sqlite3,sys; c=sqlite3.connect('Quillmere.mdb'); c.execute(sys.argv[1]); c.commit()" "$1"; }
sql "UPDATE Settings SET ScreenWidth=1024, ScreenHeight=768, LocX=0, LocY=0, LocZ=0, BoxSize=150000 WHERE ID=1"

start_played() {
  start_and_answer Return
  find_game || fail "no game window"
  for _ in $(seq 120); do shot; menu_shown && break; sleep 0.5; done
  menu_shown || fail "no menu at the start"
  click_play
}
quit_game() {
  hold_until grave console_shown 20 || fail "the console key does not open the console"
  type_line "quit"
  wait_end
  [ "$status" = 0 ] || fail "exit status $status after quit"
}

# 1. A warp run whose clock starts tomorrow, with no end stored: refused, the score stays.
sql "UPDATE Settings SET Score1st='1st 500(s)', GainMode=1, MuseTime=datetime('now','localtime','+1 day'), DownTime=''"
start_played
quit_game
[ "$(setting Score1st)" = "1st 500(s)" ] || fail "the first score was overwritten: $(setting Score1st)"
[ "$(setting GainMode)" = 0 ] || fail "the refused round is stored as running: $(setting GainMode)"
grep -q "not resumed: MuseTime" run.log || fail "the start does not say which value it refused"

# 2. The last game ended ninety seconds ago; this one rides out, opens the menu and is killed.
sql "UPDATE Settings SET DownTime=datetime('now','localtime','-90 seconds'), Score2nd='2nd 40(s) 30(s)'"
start_played
press 2
hold_until Escape menu_shown || fail "Escape does not open the menu"
[ "$(setting GainMode)" = 2 ] || fail "the menu did not store the ride-out: $(setting GainMode)"
saved_at="$(date +%s)"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""

# The next game brings the ride-out back: its penalty clock shows the seconds played before the
# kill (a few), not minus the ninety the last game had been closed.
start_played
hold_until Escape menu_shown || fail "Escape does not open the menu"
read -r state sake down <<< "$(setting "GainMode, strftime('%s', SakeTime), strftime('%s', DownTime)")"
now="$(date +%s)"
echo "round state $state, the penalty clock at $((down - sake)) s when saved, $((now - saved_at)) s since the kill"
[ "$state" = 2 ] || fail "the ride-out was not resumed (round state $state)"
[ "$((down - sake))" -ge 0 ] || fail "the penalty clock is negative: $((down - sake)) s"
[ "$((down - sake))" -le "$((now - saved_at + 30))" ] || fail "the penalty clock counted the closed time: $((down - sake)) s"
click_play
quit_game
[ "$(setting Score2nd)" = "2nd 40(s) 30(s)" ] || fail "the second score changed: $(setting Score2nd)"
echo "PASS"
DRIVE

in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/drive.sh" "$work"
