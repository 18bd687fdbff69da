#!/usr/bin/env bash
# The flat game end to end under Xvfb: rounds played with real key presses, then the times found in
# the database after the window closed by Escape, after SIGTERM and after SIGINT.
set -euo pipefail
prog="$1"
for tool in Xvfb xdotool python3; do command -v "$tool" >/dev/null || exit 77; done
[ -x "$prog/quillmere" ] || { echo "no program in $prog"; exit 1; }
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
db="$work/Quillmere.mdb"
times() {
  python3 -c "import sqlite3,sys; print(*sqlite3.connect(sys.argv[1]).execute('SELECT Score1, Score2, Score3 FROM Settings WHERE ID=1').fetchone())" "$db"
}
python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('UPDATE Settings SET Score1=77, Score2=5, Score3=6'); c.commit()" "$db"

# Helpers for the scripts run inside Xvfb: start the game, wait for it to end by itself.
cat >"$work/lib.sh" <<'LIB'
set -euo pipefail
start() {
  ./quillmere >"$1.log" 2>&1 &
  pid=$!
  wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
  sleep 0.5
  xdotool windowfocus --sync "$wid"
}
# The game acts on keys held at a tick (64 a second): a tap must last longer than one tick.
tap() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}
finish() {
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "still running after $1"; kill -KILL "$pid"; exit 1; fi
  rc=0; wait "$pid" || rc=$?
  [ "$rc" = 0 ] || { echo "exit code $rc after $1"; cat "$1.log"; exit 1; }
}
LIB

# Ride out, run far enough for the pitch black clock, forfeit, ride out again, leave by Escape.
cat >"$work/escape.sh" <<'RUN'
cd "$1"; source ./lib.sh
start escape
tap 2
sleep 1.3
xdotool keydown Up
sleep 4
xdotool keyup Up
sleep 1.2
tap 0
sleep 0.3
tap 2
sleep 2.4
tap Escape
finish escape
RUN

# A warp run ended by SIGTERM keeps the seconds counted so far.
cat >"$work/sigterm.sh" <<'RUN'
cd "$1"; source ./lib.sh
start sigterm
tap 1
sleep 2.4
kill -TERM "$pid"
finish sigterm
RUN

# A ride-out ended by SIGINT (Ctrl+C in a terminal) keeps its penalty seconds the same way.
cat >"$work/sigint.sh" <<'RUN'
cd "$1"; source ./lib.sh
start sigint
tap 2
sleep 2.4
kill -INT "$pid"
finish sigint
RUN

in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/escape.sh" "$work"
read -r s1 s2 s3 <<<"$(times)"
echo "after Escape: $s1 $s2 $s3"
# The warp time was not touched; the second ride-out's penalty clock ran about 2 s; the
# forfeit had zeroed the pitch black time and the new ride-out started it from zero.
[ "$s1" = 77 ] || { echo "Score1 should still be 77"; exit 1; }
[ "$s2" -ge 1 ] && [ "$s2" -le 4 ] || { echo "Score2 should be the penalty clock of about 2 s"; exit 1; }
[ "$s3" = 0 ] || { echo "Score3 should be 0"; exit 1; }

in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/sigterm.sh" "$work"
read -r t1 t2 t3 <<<"$(times)"
echo "after SIGTERM: $t1 $t2 $t3"
[ "$t1" -ge 1 ] && [ "$t1" -le 4 ] || { echo "Score1 should be the warp clock of about 2 s"; exit 1; }
[ "$t2" = "$s2" ] && [ "$t3" = "$s3" ] || { echo "the ride-out times should stand"; exit 1; }

# Marks in the ride-out columns, so a store that did not happen shows.
python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('UPDATE Settings SET Score2=99, Score3=98'); c.commit()" "$db"
in_xvfb -screen 0 1024x768x24 -noreset -- bash "$work/sigint.sh" "$work"
read -r u1 u2 u3 <<<"$(times)"
echo "after SIGINT: $u1 $u2 $u3"
[ "$u1" = "$t1" ] || { echo "the warp time should stand"; exit 1; }
[ "$u2" -ge 1 ] && [ "$u2" -le 4 ] && [ "$u3" = 0 ] || { echo "Score2 should be the penalty clock of about 2 s"; exit 1; }
echo "flat round: ok"
