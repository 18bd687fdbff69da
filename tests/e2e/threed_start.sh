#!/usr/bin/env bash
# The 3D start under Xvfb: No on the warning ends at once; Yes shows a small world full screen,
# survives losing its display, and ends cleanly on SIGTERM with DownTime stored in the database.
# Called as: bash threed_start.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cp "$src/tests/e2e/lib/threed.sh" "$work/"

# A world of its own, so the picture is known: one white wall 100 units ahead of the origin,
# 20 x 20 units, under full white ambient light, in blue fog that is complete at 1000 units. The
# game's own screens and sounds stay. The craft is saved 500 units ahead of the origin, so the
# view that follows it (500 behind, 20 above) stands over the origin, looking at the wall.
rm -rf "$work/Data/Objects" "$work/Data/Textures/Worlds"
python3 - "$work/Quillmere.mdb" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE Settings SET LocX=0, LocY=0, LocZ=500, GainMode=0 WHERE ID=1")
c.commit()
PY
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
export QUILLMERE_WINDOWED=0
# fail, start_and_answer and pid come from the shared 3D helpers.
source ./threed.sh
downtime() { setting DownTime; }

wait_end() {
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid"
}

before="$(downtime)"

# 1. Escape answers No: the program ends before any game window or database change.
start_and_answer Escape
wait_end || fail "exit status $? after No"
[ -z "$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null)" ] || fail "a game window after No"
[ "$(downtime)" = "$before" ] || fail "DownTime changed after No"

# 2. Return answers Yes: the game covers the screen until SIGTERM.
start_and_answer Return
find_game || fail "no game window"
# The wall's middle, 20 units below the view and 100 ahead, shows below the screen's middle.
wall_at="512 540"
px() { convert shot.png -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
# A session starts with its menu over the world, the pointer at the top-left corner: Play (at
# 396..626 x 50..83) hides it. The pointer follows relative mouse motion.
# The menu's near-white background, away from the pointer's corner.
menu_shown() {
  local at r g b
  for at in "1018 5" "5 760"; do
    read -r r g b <<< "$(px $at)"
    [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ] || return 1
  done
}
play() {
  for _ in $(seq 60); do
    import -window root shot.png || fail "no screenshot"
    menu_shown && [ "$(px 1023 767)" != "255 255 255" ] && [ "$(px 5 5)" != "255 255 255" ] && break
    sleep 0.5
  done
  menu_shown || fail "no menu at the start of a session"
  xdotool mousemove_relative -- 511 66
  sleep 0.3
  for _ in 1 2 3 4 5; do
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
    import -window root shot.png || fail "no screenshot"
    menu_shown || return 0
  done
  fail "Play does not hide the menu"
}
play
for _ in $(seq 60); do
  import -window root shot.png || fail "no screenshot"
  centre="$(px $wall_at)"
  [ "$centre" != "0 0 0" ] && [ "$centre" != "255 255 255" ] && break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
eval "$(xdotool getwindowgeometry --shell "$game")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] ||
  fail "window at ${WIDTH}x${HEIGHT}+${X}+${Y}, not covering the 1024x768 screen"
echo "below the screen's centre (the wall): $centre"
# The wall: white, a tenth blue from the fog (linear from 1 to 1000, the wall at 100), so about
# (230, 230, 255).
read -r r g b <<< "$centre"
[ "$r" -ge 215 ] && [ "$r" -le 245 ] && [ "$g" = "$r" ] && [ "$b" -ge 250 ] ||
  fail "the wall is not drawn in white and a tenth of blue fog below the centre ($centre)"
# Around it the black background, up to every corner: the white root (-wr) shows nowhere.
for at in "0 0" "1023 0" "0 767" "1023 767" "300 540" "724 540" "512 300"; do
  p="$(px $at)"
  [ "$p" = "0 0 0" ] || fail "not the black background at ($at): $p"
done
grep -q "Map not found!" run.log && fail "the map was not found"

# The display taken away (the window unmapped): the session ends and stores DownTime, and the
# game waits; mapped again, a new session shows the same picture.
clock_before="$(downtime)"
sleep 1.1  # DownTime has whole seconds
xdotool windowunmap "$game" || fail "cannot unmap the game window"
for _ in $(seq 100); do [ "$(downtime)" != "$clock_before" ] && break; sleep 0.1; done
[ "$(downtime)" != "$clock_before" ] || fail "no DownTime stored when the display was lost"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended while its display was away"
import -window root shot.png || fail "no screenshot"
[ "$(px $wall_at)" = "255 255 255" ] || fail "the game still shows while unmapped"
xdotool windowmap "$game" || fail "cannot map the game window"
play
back=""
for _ in $(seq 60); do
  import -window root shot.png || fail "no screenshot"
  back="$(px $wall_at)"
  [ "$back" = "$centre" ] && break
  sleep 0.5
done
[ "$back" = "$centre" ] || fail "after the display came back the wall's place shows $back, not the wall ($centre)"
[ "$(px 0 0)" = "0 0 0" ] || fail "the frame does not cover the screen after the display came back"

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

# A server number of its own: other scripts starting at the default at the same moment would race.
in_xvfb -screen 0 1024x768x24 -wr -noreset -- bash "$work/drive.sh" "$work"
