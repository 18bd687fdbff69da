#!/usr/bin/env bash
# How a running game ends and what it leaves, under an X server of our own: a second game and the
# switches that write the record are refused while a game runs; SIGHUP and the X server going
# away store the flat times like a close does; a signal while a message box is up ends the
# program and its box, even when the program is killed outright.
# Called as: bash game_endings.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$prog/quillmere" ] || { echo "no program in $prog" >&2; exit 1; }
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"

work="$(mktemp -d)"
xpid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$prog"/. "$work/"
cd "$work"
export SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sql() { python3 -c "import sqlite3,sys; c=sqlite3.connect('Quillmere.mdb'); r=c.execute(sys.argv[1]).fetchone(); c.commit(); print(*(r or ()))" "$1"; }
times() { sql "SELECT Score1, Score2, Score3 FROM Settings WHERE ID=1"; }

start_x() {
  start_xvfb -screen 0 1024x768x24 -noreset || { echo "no X server" >&2; exit 1; }
  xpid=$XVFB_PID
}
stop_x() {
  stop_xvfb
  xpid=""
}

# Starts the flat game in the background and waits for its window.
start_flat() {
  ./quillmere >"$1.log" 2>&1 &
  pid=$!
  wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
  [ -n "$wid" ] || { fail "$1: no flat game window"; return 1; }
  sleep 0.5
  xdotool windowfocus --sync "$wid" 2>/dev/null
  return 0
}
tap() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}
# Waits up to 20 s for the game to end; its status in $rc.
wait_end() {
  rc=""
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: the program did not end"
    kill -KILL "$pid"
  fi
  wait "$pid"
  rc=$?
  pid=""
}

start_x

# 1. While a flat game runs, a second game and the writing switches are refused with a clear
#    message; the reading switches run. Nothing the game writes at its close is undone.
sql "UPDATE Settings SET Score1=77, Score2=88, Score3=99"
start_flat lock && {
  ./quillmere setupbackup </dev/null >backup.log 2>&1 || fail "setupbackup must run beside a game: $(cat backup.log)"
  printf '%s' "UPDATE Settings SET Score1=1, Score2=2, Score3=3 WHERE ID=1;" >backup.ini
  for form in setuprestore setupreset "" "/3d"; do
    DISPLAY= ./quillmere $form </dev/null >refused.log 2>&1
    status=$?
    [ "$status" -ne 0 ] || fail "'$form' beside a running game must be refused"
    grep -q "already running" refused.log || fail "'$form' refused without saying why: $(cat refused.log)"
    grep -q "Quillmere.lock" refused.log || fail "'$form' refused without naming the lock: $(cat refused.log)"
  done
  [ -f backup.ini ] || fail "a refused restore must keep backup.ini"
  [ "$(times)" = "77 88 99" ] || fail "a refused switch changed the record: $(times)"
  tap 1
  sleep 2.2
  tap Escape
  wait_end lock
  read -r s1 s2 s3 <<<"$(times)"
  [ "$s1" -ge 1 ] && [ "$s1" -le 4 ] && [ "$s2" = 88 ] && [ "$s3" = 99 ] ||
    fail "the game's close did not store its warp time alone: $s1 $s2 $s3"
  DISPLAY= ./quillmere setuprestore </dev/null >restore.log 2>&1 || fail "restore after the game: $(cat restore.log)"
  [ "$(times)" = "1 2 3" ] || fail "the restore after the game did not apply: $(times)"
}

# 2. SIGHUP (the terminal closed) ends the game in order: the warp time counted so far is stored.
sql "UPDATE Settings SET Score1=77, Score2=88, Score3=99"
start_flat sighup && {
  tap 1
  sleep 2.2
  kill -HUP "$pid"
  wait_end sighup
  [ "$rc" = 0 ] || fail "exit status $rc after SIGHUP: $(cat sighup.log)"
  read -r s1 s2 s3 <<<"$(times)"
  [ "$s1" -ge 1 ] && [ "$s1" -le 4 ] && [ "$s2" = 88 ] ||
    fail "SIGHUP did not store the warp time: $s1 $s2 $s3"
}

# 3. The X server goes away under the game: it is a close of the window, the times are stored.
sql "UPDATE Settings SET Score1=77, Score2=88, Score3=99"
start_flat xlost && {
  tap 2
  sleep 2.2
  stop_x
  wait_end xlost
  [ "$rc" = 0 ] || fail "exit status $rc after the display went away: $(cat xlost.log)"
  read -r s1 s2 s3 <<<"$(times)"
  [ "$s1" = 77 ] && [ "$s2" -ge 1 ] && [ "$s2" -le 4 ] && [ "$s3" = 0 ] ||
    fail "the lost display did not store the ride-out time: $s1 $s2 $s3 ($(cat xlost.log))"
}
[ -n "$xpid" ] || start_x

# 4. The same for the 3D game: its warning answered Yes (SDL's box is found by class and name),
#    then the X server goes away under the running game; DownTime is stored as at a quit.
sql "UPDATE Settings SET DownTime='2001-01-01 00:00:00'"
QUILLMERE_WINDOWED=1 ./quillmere /3d >xlost3d.log 2>&1 &
pid=$!
answered=""
for _ in $(seq 200); do
  for w in $(xdotool search --class '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ]; then
      sleep 0.5
      xdotool windowfocus "$w" 2>/dev/null
      xdotool key Return
      answered=1
    fi
  done
  [ -n "$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null)" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if [ -n "$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null)" ]; then
  sleep 2
  stop_x
  wait_end xlost3d
  [ "$rc" = 0 ] || fail "exit status $rc after the 3D game's display went away: $(cat xlost3d.log)"
  down="$(sql "SELECT DownTime FROM Settings WHERE ID=1")"
  [ "$down" != "2001-01-01 00:00:00" ] && [ -n "$down" ] || fail "no DownTime stored when the display went away"
  start_x
else
  fail "the 3D game did not start (answered: ${answered:-no}): $(cat xlost3d.log)"
  kill -KILL "$pid" 2>/dev/null
  pid=""
fi

# 5. A signal while the 3D warning box is up: the box goes, the program ends as after No, and no
#    process is left behind; killed outright, its box goes with it.
box_child() {
  for _ in $(seq 150); do
    child="$(tr ' ' '\n' </proc/"$pid"/task/"$pid"/children 2>/dev/null | grep -m1 .)"
    [ -n "$child" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for sig in TERM INT HUP KILL; do
  ./quillmere /3d </dev/null >"box$sig.log" 2>&1 &
  pid=$!
  if ! box_child; then
    fail "SIG$sig: no box child appeared ($(cat "box$sig.log"))"
    kill -KILL "$pid" 2>/dev/null
    pid=""
    continue
  fi
  sleep 1
  kill -"$sig" "$pid"
  wait_end "box SIG$sig" 2>/dev/null
  if [ "$sig" != KILL ]; then
    [ "$rc" = 0 ] || fail "exit status $rc after SIG$sig at the warning: $(cat "box$sig.log")"
    [ -z "$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null)" ] || fail "SIG$sig at the warning started the game"
  fi
  gone=""
  for _ in $(seq 30); do kill -0 "$child" 2>/dev/null || { gone=1; break; }; sleep 0.1; done
  [ -n "$gone" ] || { fail "SIG$sig: the box's process $child lives on"; kill -KILL "$child" 2>/dev/null; }
done

# 6. Without a display the warning is asked on the terminal: a signal while it waits for the
#    answer ends the program as No does, at once.
for sig in TERM INT HUP; do
  sleep 30 | env -u DISPLAY script -qec "exec ./quillmere /3d" /dev/null >"ask$sig.log" 2>&1 &
  runner=$!  # script, the last of the pipeline; the game is its child
  asked=""
  for _ in $(seq 100); do grep -q "\[Y/n\]" "ask$sig.log" 2>/dev/null && { asked=1; break; }; sleep 0.1; done
  game="$(tr ' ' '\n' </proc/"$runner"/task/"$runner"/children 2>/dev/null | grep -m1 .)"
  if [ -z "$asked" ] || [ -z "$game" ]; then
    fail "SIG$sig: the question was not asked on the terminal: $(cat "ask$sig.log")"
  else
    kill -"$sig" "$game"
    ended=""
    for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
    [ -n "$ended" ] || { fail "SIG$sig at the terminal question did not end the program"; kill -KILL "$game"; }
  fi
  kill "$runner" 2>/dev/null
  wait "$runner" 2>/dev/null
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "game endings: all passed"
