#!/usr/bin/env bash
# The 3D start under Xvfb: No on the warning ends at once; Yes shows a small world full screen
# until a SIGTERM ends it cleanly, with DownTime stored in the database.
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

# A world of its own, so the picture is known: one white wall 100 units ahead of the origin,
# 20 x 20 units, under full white ambient light, in blue fog that is complete at 1000 units.
rm -rf "$work/Data"
python3 - "$work/Data" <<'PY'
import os, struct, sys
data = sys.argv[1]
worlds = os.path.join(data, "Objects", "Worlds")
textures = os.path.join(data, "Textures", "Worlds")
os.makedirs(worlds)
os.makedirs(textures)
rows = b"\xff" * (16 * 16 * 3)  # 16 x 16 white, rows of 48 bytes (no padding needed)
with open(os.path.join(textures, "wall.bmp"), "wb") as f:
    f.write(struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
lines = ["world", "{", "fogcolor 0 0 1", "fogdistance 1000", "}",
         "light", "{", "type ambient", "color 1 1 1", "}",
         "mapbrush", "{", "face", "{", "texture wall",
         "vertex -10 -10 100 0 1", "vertex -10 10 100 0 0", "vertex 10 10 100 1 0", "vertex 10 -10 100 1 1",
         "}", "}"]
with open(os.path.join(worlds, "city.px"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
PY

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
px() { convert shot.png -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
# The window opens before the world is loaded: wait for the first frames to reach the screen.
for _ in $(seq 60); do
  import -window root shot.png || fail "no screenshot"
  centre="$(px 512 384)"
  [ "$centre" != "0 0 0" ] && [ "$centre" != "255 255 255" ] && break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
eval "$(xdotool getwindowgeometry --shell "$game")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] ||
  fail "window at ${WIDTH}x${HEIGHT}+${X}+${Y}, not covering the 1024x768 screen"
echo "screen centre (the wall): $centre"
# The wall fills the middle fifth of the view: white, a tenth blue from the fog (linear from 1 to
# 1000, the wall at 100), so about (230, 230, 255).
read -r r g b <<< "$centre"
[ "$r" -ge 215 ] && [ "$r" -le 245 ] && [ "$g" = "$r" ] && [ "$b" -ge 250 ] ||
  fail "the wall is not drawn in white and a tenth of blue fog at the centre ($centre)"
# Around it the black background, up to every corner: the white root (-wr) shows nowhere.
for at in "0 0" "1023 0" "0 767" "1023 767" "300 384" "724 384"; do
  p="$(px $at)"
  [ "$p" = "0 0 0" ] || fail "not the black background at ($at): $p"
done
grep -q "Map not found!" run.log && fail "the map was not found"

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
