#!/usr/bin/env bash
# The player's database kept whole, installed under a prefix of the script's own: two first starts
# at once (two setupbackup, two flat games) leave one database with the default record every run;
# a database without a usable record is kept aside and made anew; links above the data folder are
# followed and a linked Quillmere.mdb is refused; and a flat game killed while its time waits for a
# held database leaves it on disk, for the next start to store in the record with ID 1 alone.
# Called as: bash player_database.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in sqlite3 python3 Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$prog/quillmere" ] || { echo "no program in $prog" >&2; exit 1; }
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"

work="$(mktemp -d)"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The installed layout: P/games/quillmere beside P/share/games/quillmere/.
prefix="$work/prefix"
mkdir -p "$prefix/games" "$prefix/share/games/quillmere"
cp "$prog/quillmere" "$prefix/games/quillmere"
cp "$2/src/store/schema.sql" "$prog/Quillmere.ini" "$prefix/share/games/quillmere/"
ln -s "$(readlink -f "$prog/Data")" "$prefix/share/games/quillmere/Data"
game="$prefix/games/quillmere"

# The clean environment the installed game runs in with home $1, into the array `penv`: no XDG
# variables, no display unless QM_DISPLAY names one.
player_env() {
  penv=(env -i PATH=/usr/bin:/bin HOME="$1" ${QM_DISPLAY:+DISPLAY=$QM_DISPLAY}
    SDL_VIDEODRIVER="${QM_VIDEO:-offscreen}" SDL_AUDIODRIVER=dummy QUILLMERE_WINDOWED=1
    ${QM_FRAME_MARK:+QM_FRAME_MARK=$QM_FRAME_MARK} BROWSER=true
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}"
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
}
# Runs the installed game with home $1 (the rest of the arguments go to the game), ended by
# SIGTERM should it hang.
as_player() {
  local penv
  player_env "$1"
  shift
  timeout 120 "${penv[@]}" "$game" "$@"
}
data_of() { echo "$1/.local/share/quillmere"; }
# The record with ID 1 as "rows|Score1|Score2|Score3|BoxSize|RenderDevice" (rows: every row).
record_of() {
  sqlite3 "$1" "SELECT (SELECT COUNT(*) FROM Settings), Score1, Score2, Score3, BoxSize, RenderDevice FROM Settings WHERE ID=1;" 2>&1
}
default_record="1|0|0|0|150000|OpenGL"

# Starts "$@" (a command line) twice, both let go at once: each says it is ready and waits on a
# line from one pipe, written for both once both are ready. The statuses and output in $1.a.* and
# $1.b.*.
start_two() {
  local out="$1"
  shift
  local go="$out.go"
  mkfifo "$go"
  # Open for reading and writing, so neither side's open waits for the other.
  exec 3<>"$go"
  for who in a b; do
    (read -r _ <&3; exec 3>&-; "$@" >"$out.$who.log" 2>&1; echo $? >"$out.$who.status") &
  done
  printf 'go\ngo\n' >&3
  wait
  exec 3>&-
  rm -f "$go"
}

# 1. Thirty runs of two setupbackup started together on a fresh home: one whole database of
#    defaults every time, no temporary file left, neither start sees a broken database.
for run in $(seq 30); do
  home="$work/race$run"
  mkdir "$home"
  start_two "$work/race$run" as_player "$home" setupbackup
  data="$(data_of "$home")"
  got="$(record_of "$data/Quillmere.mdb")"
  [ "$got" = "$default_record" ] || fail "setupbackup race $run: the database holds '$got'"
  leftover="$(ls -A "$data" | grep -v -x -e Quillmere.mdb -e Quillmere.lock -e backup.ini)"
  [ -z "$leftover" ] || fail "setupbackup race $run: left $leftover"
  # Each writes backup.ini under a temporary name of its own: both do their work.
  for who in a b; do
    status="$(cat "$work/race$run.$who.status")"
    log="$(cat "$work/race$run.$who.log")"
    [ "$status" = 0 ] || fail "setupbackup race $run: start $who ended with $status: $log"
  done
  grep -q "^UPDATE Settings SET MouseSensitivity=3, ScreenWidth=1024" "$data/backup.ini" ||
    fail "setupbackup race $run: backup.ini does not hold the default record"

done
echo "setupbackup races: done"

# 2. Two flat games started together on a fresh home: the one that runs is ended by SIGTERM at its
#    first frame, the other is refused by the lock or runs after it; the database is whole.
marks="$work/marks"
mkdir "$marks"
flat_until_frame() {
  local home="$1" mark penv
  mark="$(mktemp -u -p "$marks")"
  QM_FRAME_MARK="$mark" player_env "$home"
  "${penv[@]}" "$game" &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null && [ ! -s "$mark" ]; do sleep 0.05; done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
}
for run in $(seq 10); do
  home="$work/flat$run"
  mkdir "$home"
  start_two "$work/flat$run" flat_until_frame "$home"
  got="$(record_of "$(data_of "$home")/Quillmere.mdb")"
  [ "$got" = "$default_record" ] || fail "flat race $run: the database holds '$got'"
  ran=0
  for who in a b; do
    status="$(cat "$work/flat$run.$who.status")"
    log="$(cat "$work/flat$run.$who.log")"
    if [ "$status" = 0 ]; then
      ran=$((ran + 1))
    else
      grep -q "already running" <<<"$log" || fail "flat race $run: status $status: $log"
    fi
  done
  [ "$ran" -ge 1 ] || fail "flat race $run: no game ran"
done
echo "flat races: done"

# 3. A database without a usable record, at the start of a switch that reads and of one that
#    writes: kept byte for byte under a dated name, a new one of defaults in its place, both named.
for switch in setupbackup setupreset; do
  for kind in no_table no_record empty garbage; do
    home="$work/broken-$switch-$kind"
    data="$(data_of "$home")"
    mkdir -p "$home"
    as_player "$home" setupbackup >/dev/null 2>&1
    db="$data/Quillmere.mdb"
    case "$kind" in
      no_table) sqlite3 "$db" "DROP TABLE Settings;" ;;
      no_record) sqlite3 "$db" "UPDATE Settings SET ID=2;" ;;
      empty) : >"$db" ;;
      garbage) head -c 9000 /dev/urandom >"$db" ;;
    esac
    before="$(sha256sum <"$db")"
    as_player "$home" "$switch" >"$home.log" 2>&1
    status=$?
    log="$(cat "$home.log")"
    name="$switch × $kind"
    [ "$status" = 0 ] || fail "$name: status $status: $log"
    aside="$(ls "$data" | grep '^Quillmere\.mdb\.broken-[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]-[0-9]\{6\}$')"
    [ "$(wc -l <<<"$aside")" = 1 ] && [ -n "$aside" ] || { fail "$name: no file set aside: $(ls "$data")"; continue; }
    [ "$(sha256sum <"$data/$aside")" = "$before" ] || fail "$name: the file set aside is not the player's"
    [ "$(record_of "$db")" = "$default_record" ] || fail "$name: the new database holds $(record_of "$db")"
    grep -q "$db" <<<"$log" && grep -q "$data/$aside" <<<"$log" || fail "$name: both files are not named: $log"
  done
done
echo "broken databases: done"

# 4. Links above the data folder: a linked home, a linked ~/.local/share.
mkdir -p "$work/real/home" "$work/real/share" "$work/sharehome/.local"
ln -s "$work/real/home" "$work/linkedhome"
ln -s "$work/real/share" "$work/sharehome/.local/share"
for home in "$work/linkedhome" "$work/sharehome"; do
  as_player "$home" setupbackup >"$work/link.log" 2>&1 || fail "first start with $home: $(cat "$work/link.log")"
  [ "$(record_of "$(data_of "$home")/Quillmere.mdb")" = "$default_record" ] ||
    fail "first start with $home: no database of defaults"
done
[ -f "$work/real/home/.local/share/quillmere/Quillmere.mdb" ] && [ -f "$work/real/share/quillmere/Quillmere.mdb" ] ||
  fail "the databases are not in the folders the links lead to"

# 5. B's Quillmere.mdb linked to A's: every path of B is refused with 75 naming it, A's database
#    untouched.
homeA="$work/playerA" homeB="$work/playerB"
mkdir -p "$homeA" "$homeB"
as_player "$homeA" setupbackup >/dev/null 2>&1
sqlite3 "$(data_of "$homeA")/Quillmere.mdb" "UPDATE Settings SET Score1=55;"
mkdir -p "$(data_of "$homeB")"
chmod 700 "$(data_of "$homeB")"
ln -s "$(data_of "$homeA")/Quillmere.mdb" "$(data_of "$homeB")/Quillmere.mdb"
beforeA="$(sha256sum <"$(data_of "$homeA")/Quillmere.mdb")"
for switch in setupreset setuprestore setupbackup submitscore flat; do
  args=("$switch")
  [ "$switch" = flat ] && args=()
  as_player "$homeB" "${args[@]}" >"$work/linkB.log" 2>&1
  status=$?
  log="$(cat "$work/linkB.log")"
  [ "$status" != 0 ] && [ "$status" != 124 ] || fail "linked database × $switch: status $status"
  grep -q "Error Number: 75" <<<"$log" && grep -q "$(data_of "$homeB")/Quillmere.mdb is a link" <<<"$log" ||
    fail "linked database × $switch: not refused with 75 naming it: $log"
done
[ "$(sha256sum <"$(data_of "$homeA")/Quillmere.mdb")" = "$beforeA" ] || fail "A's database changed through B's link"

# 6. A flat game whose warp time waits for a held database, killed while it waits: the time is on
#    disk; the next start stores it in the record with ID 1, and the row ahead of it stays.
home="$work/killed"
mkdir "$home"
as_player "$home" setupbackup >/dev/null 2>&1
db="$(data_of "$home")/Quillmere.mdb"
sqlite3 "$db" "INSERT INTO Settings (ID, Score1, Score2, Score3) VALUES (0, 7, 8, 9);"
start_xvfb -screen 0 1024x768x24 -noreset || { echo "no X server" >&2; exit 1; }
coproc HOLD { sqlite3 "$db"; }
holder=$HOLD_PID
echo "BEGIN EXCLUSIVE; SELECT 'held';" >&"${HOLD[1]}"
read -r -t 30 said <&"${HOLD[0]}"
[ "$said" = held ] || fail "the database could not be held: $said"
QM_DISPLAY="$DISPLAY" QM_VIDEO=x11 player_env "$home"
"${penv[@]}" "$game" >"$work/killed.log" 2>&1 &
pid=$!
wid="$(timeout 60 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
if [ -n "$wid" ]; then
  sleep 0.5
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool keydown 1; sleep 0.15; xdotool keyup 1
  sleep 2.2
  xdotool keydown Escape; sleep 0.15; xdotool keyup Escape
  # The close's own wait for the database is under way once the journal is there: killed then.
  for _ in $(seq 600); do [ -s "$db.pending" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  [ -s "$db.pending" ] || fail "no journal while the time waited: $(cat "$work/killed.log")"
  kill -KILL "$pid" 2>/dev/null
else
  fail "no flat game window: $(cat "$work/killed.log")"
  kill -KILL "$pid"
fi
wait "$pid" 2>/dev/null
grep -q "The flat game's times (Score: 1st [0-9]*(s).*is waiting to be stored" "$work/killed.log" ||
  fail "the waiting time was not said: $(cat "$work/killed.log")"
echo "ROLLBACK; SELECT 'free';" >&"${HOLD[1]}"
read -r -t 30 said <&"${HOLD[0]}"
exec {HOLD[1]}>&-
wait "$holder" 2>/dev/null
holder=""
stop_xvfb
[ "$(sqlite3 "$db" 'SELECT Score1 FROM Settings WHERE ID=1')" = 0 ] || fail "the time reached the held database"
as_player "$home" setupbackup >"$work/next.log" 2>&1 || fail "the next start: $(cat "$work/next.log")"
grep -q "now stored in $db" "$work/next.log" || fail "the next start did not say it stored the time: $(cat "$work/next.log")"
read -r s1 s2 s3 <<<"$(sqlite3 -separator ' ' "$db" 'SELECT Score1, Score2, Score3 FROM Settings WHERE ID=1')"
[ "${s1:-0}" -ge 1 ] && [ "$s1" -le 4 ] && [ "$s2" = 0 ] || fail "the killed game's time was not stored: $s1 $s2 $s3"
[ "$(sqlite3 "$db" 'SELECT Score1, Score2, Score3 FROM Settings WHERE ID=0')" = "7|8|9" ] ||
  fail "the row ahead of the record changed: $(sqlite3 "$db" 'SELECT * FROM Settings WHERE ID=0')"
[ ! -e "$db.pending" ] || fail "the journal stayed after it was stored"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "player database: all passed"
