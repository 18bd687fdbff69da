#!/usr/bin/env bash
# The settings database in trouble, for every way the program runs: each fault below is made in a
# fresh program folder and each run must end by itself, name the database file and the database's
# own reason wherever it touched the database, leave the database as it was (nothing in these
# faults can be written), exit non-zero for a switch that could not do its work, and leave no
# scratch file behind. A database without a usable record (empty, corrupt) is the exception: every
# run keeps it aside, byte for byte, makes a new one and does its work on that. The games run
# offscreen, the 3D one answered Yes on a terminal, and end by Ctrl-C once their first frame is
# shown. The runs are made as an unprivileged user, so that
# read-only files and folders are read-only. The full disk is a real one: a small tmpfs, filled up.
# Called as: bash database_faults.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail

self="$(readlink -f "$0")"
# A game that is gone leaves its key pipe without a reader: the write fails, the script goes on.
trap '' PIPE
faults="${QM_FAULTS:-missing empty corrupt ro_file ro_folder locked full directory}"
modes="${QM_MODES:-flat 3d submitscore setupbackup setuprestore setupreset}"

# The database's reason for each fault, as SQLite gives it.
reason_of() {
  case "$1" in
    missing | directory) echo "unable to open database file" ;;
    empty) echo "no such table: Settings" ;;
    corrupt) echo "file is not a database" ;;
    ro_file) echo "attempt to write a readonly database" ;;
    ro_folder) echo "unable to open database file|attempt to write a readonly database" ;;
    locked) echo "database is locked" ;;
    full) echo "database or disk is full" ;;
  esac
}

# What a run must show: "ok" (nothing to say), "db" (the database file and its reason), or another
# pattern that must appear; after ";" the expected status: 0, or "fail" for non-zero.
expect_of() {
  local fault="$1" mode="$2"
  case "$mode:$fault" in
    *:empty | *:corrupt) echo "had no usable settings;0" ;;
    3d:locked) echo "db;0" ;;
    submitscore:ro_file | setupbackup:ro_file) echo "ok;0" ;;
    submitscore:ro_folder) echo "temp.htm: Permission denied;fail" ;;
    setupbackup:ro_folder) echo "backup\\.ini\\.[0-9]+\\.tmp: Permission denied;fail" ;;
    submitscore:full) echo "temp.htm: No space left;fail" ;;
    setupbackup:full) echo "backup\\.ini\\.[0-9]+\\.tmp: No space left;fail" ;;
    flat:*) echo "db;0" ;;
    3d:ro_file | 3d:ro_folder | 3d:full) echo "db;0" ;;
    *) echo "db;fail" ;;
  esac
}

# One run inside a prepared folder: the output in <out>/run.log, the status in <out>/run.status.
run_mode() {
  local dir="$1" mode="$2" out="$3"
  cd "$dir" || exit 1
  local as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  export BROWSER=true QUILLMERE_WINDOWED=1
  unset DISPLAY WAYLAND_DISPLAY
  # `script` runs its command through $SHELL; dash there would die of the Ctrl-C itself and report
  # 130, so the game takes the shell's place and its own exit status comes back.
  case "$mode" in
    flat) play "" "exec ./quillmere" "$out/run.log" ;;
    3d) play y "exec ./quillmere /3d" "$out/run.log" ;;
    *) timeout 60 "${as[@]}" ./quillmere "$mode" </dev/null >"$out/run.log" 2>&1 ;;
  esac
  echo $? >"$out/run.status"
}

# A game on a terminal of its own: <answer> (if any) is typed first, and Ctrl-C once its first
# frame is shown (its frame mark) or at once when it ended before that. Answers the game's status.
play() {
  local answer="$1" command="$2" log="$3"
  local mark keys
  mark="$(mktemp -u -p "$marks")" keys="$(mktemp -u -p "$marks")"
  mkfifo -m 600 "$keys"
  QM_FRAME_MARK="$mark" timeout 60 "${as[@]}" script -qec "$command" /dev/null <"$keys" >"$log" 2>&1 &
  local game=$!
  exec 3>"$keys"
  [ -n "$answer" ] && printf '%s\n' "$answer" >&3
  for _ in $(seq 1200); do
    [ -s "$mark" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  printf '\003' >&3 2>/dev/null
  exec 3>&-
  rm -f "$keys" "$mark"
  wait "$game"
}

# The full disk is made and used inside a mount namespace of its own:
# `$0 --full <dir> <mode> <base> <out>`.
if [ "${1:-}" = "--full" ]; then
  dir="$2" mode="$3" base="$4" out="$5"
  marks="$(dirname "$out")/marks"
  mount -t tmpfs -o size=256k,mode=0755 tmpfs "$dir" || exit 3
  cp "$base/Quillmere.mdb" "$base/Quillmere.ini" "$base/backup.ini" "$dir/"
  ln -s "$base/Data" "$dir/Data"
  touch "$dir/quillmere"
  mount --bind "$base/quillmere" "$dir/quillmere" || exit 3
  chown -R nobody:nogroup "$dir"
  dd if=/dev/zero of="$dir/filler" bs=4k >/dev/null 2>&1
  sha256sum "$dir/Quillmere.mdb" | cut -d' ' -f1 >"$out/full.before"
  run_mode "$dir" "$mode" "$out"
  sha256sum "$dir/Quillmere.mdb" | cut -d' ' -f1 >"$out/full.after"
  ls -a "$dir" >"$out/full.files"
  exit 0
fi

prog="$1"
command -v script >/dev/null && command -v setpriv >/dev/null && command -v python3 >/dev/null ||
  { echo "skipped: script, setpriv or python3 is missing"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to run as another user and mount a tmpfs"; exit 77; }
[ -x "$prog/quillmere" ] || { echo "no program in $prog" >&2; exit 1; }

work="$(mktemp -d)"
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
# The games' frame marks and key pipes.
marks="$work/marks"
mkdir -m 1777 "$marks"
base="$work/base"
cp -r "$prog"/. "$base/"
python3 - "$base/Quillmere.mdb" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
# Score3 is read rounded (99.5 -> 100), so the flat game's close has something to write.
c.execute("UPDATE Settings SET Score1=77, Score2=88, Score3=99.5, Score1st='1st 5(s)', Score2nd='2nd 6(s) 7(s)'")
c.commit()
PY
printf '%s' "UPDATE Settings SET Score1=1, Score2=2, Score3=3 WHERE ID=1;" >"$base/backup.ini"
chown -R nobody:nogroup "$base"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for fault in $faults; do
  for mode in $modes; do
    case="$work/$fault-$mode"
    name="$fault × $mode"
    if [ "$fault" = full ]; then
      mkdir "$case" "$case.out"
      unshare -m bash "$self" --full "$case" "$mode" "$base" "$case.out" || { fail "$name: no tmpfs could be made"; continue; }
      out="$case.out"
      before="$(cat "$out/full.before")" after="$(cat "$out/full.after")"
      leftover="$(grep -E '^(temp\.htm|backup\.ini\.[0-9]+\.tmp)$' "$out/full.files")"
      [ "$mode" = setuprestore ] && ! grep -qx backup.ini "$out/full.files" && fail "$name: backup.ini is gone"
    else
      mkdir "$case"
      cp -a "$base/Quillmere.ini" "$base/Quillmere.mdb" "$base/backup.ini" "$case/"
      ln "$base/quillmere" "$case/quillmere"
      ln -s "$base/Data" "$case/Data"
      chown -h nobody:nogroup "$case" "$case"/*
      db="$case/Quillmere.mdb"
      case "$fault" in
        missing) rm "$db" ;;
        empty) : >"$db" ;;
        corrupt) python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes((i * 7919) % 251 for i in range(16384)))" "$db" ;;
        ro_file) chmod 444 "$db" ;;
        ro_folder) chmod 555 "$case" ;;
        directory) rm "$db" && mkdir "$db" ;;
        locked)
          python3 - "$db" >"$case/holder.out" <<'PY' &
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
print("held", flush=True)
time.sleep(120)
PY
          holder=$!
          for _ in $(seq 50); do grep -q held "$case/holder.out" && break; sleep 0.1; done
          ;;
      esac
      before="$( [ -f "$db" ] && sha256sum "$db" | cut -d' ' -f1 || stat -c %F "$db" 2>/dev/null || echo none)"
      out="$case"
      run_mode "$case" "$mode" "$case"
      cd "$work" || exit 1
      after="$( [ -f "$db" ] && sha256sum "$db" | cut -d' ' -f1 || stat -c %F "$db" 2>/dev/null || echo none)"
      # Set aside and made anew: the player's file is the one kept aside.
      case "$fault" in
        empty | corrupt)
          aside="$(ls "$case" | grep '^Quillmere\.mdb\.broken-' | head -1)"
          after="$( [ -n "$aside" ] && sha256sum "$case/$aside" | cut -d' ' -f1 || echo "nothing set aside")"
          ;;
      esac
      [ -n "$holder" ] && { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; holder=""; }
      leftover="$(ls -a "$case" | grep -E '^(temp\.htm|backup\.ini\.[0-9]+\.tmp)$')"
      [ "$mode" = setuprestore ] && [ ! -f "$case/backup.ini" ] && [ "$fault" != empty ] &&
        [ "$fault" != corrupt ] && fail "$name: backup.ini is gone"
      chmod 755 "$case"
    fi
    status="$(cat "$out/run.status" 2>/dev/null || echo missing)"
    log="$(tr -d '\r' <"$out/run.log" 2>/dev/null)"
    IFS=';' read -r want want_status <<<"$(expect_of "$fault" "$mode")"
    [ "$status" = 124 ] && { fail "$name: did not end by itself"; continue; }
    [ "$before" = "$after" ] || fail "$name: the database changed"
    [ -z "$leftover" ] || fail "$name: left $leftover behind"
    case "$want_status" in
      0) [ "$status" = 0 ] || fail "$name: exit status $status, expected 0: $log" ;;
      fail) [ "$status" != 0 ] || fail "$name: exit status 0 for a run that could not do its work: $log" ;;
    esac
    case "$want" in
      ok) ;;
      db)
        grep -q "Quillmere.mdb" <<<"$log" || fail "$name: the database file is not named: $log"
        grep -Eq "$(reason_of "$fault")" <<<"$log" || fail "$name: the database's reason ($(reason_of "$fault")) is not said: $log"
        ;;
      *) grep -Eq "$want" <<<"$log" || fail "$name: expected '$want' in: $log" ;;
    esac
    echo "$name: status $status"
  done
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "database faults: all passed"
