#!/usr/bin/env bash
# Without a display the games end with the error report instead of running unseen.
# Called as: bash no_display.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cd "$work"
export SDL_AUDIODRIVER=dummy
for args in "" "/3d"; do
  # The 3D warning is answered Yes on the terminal; the flat game asks nothing.
  out="$(echo y | env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 script -qec "exec ./quillmere $args" /dev/null 2>&1)"
  status=$?
  echo "$out" | grep -q "Description: No display" || { echo "FAIL ($args): no 'No display' report"; echo "$out"; exit 1; }
  [ "$status" != 0 ] || { echo "FAIL ($args): exit status 0"; exit 1; }
  [ "$status" != 124 ] || { echo "FAIL ($args): still running after 60 s"; exit 1; }
done
# A display that is named but cannot be reached is reported as such, not run unseen.
out="$(echo y | env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4321 timeout 60 script -qec "exec ./quillmere" /dev/null 2>&1)"
status=$?
# Once: the report is logged beside its box, and the box falls back to text, never both.
[ "$(echo "$out" | grep -c "Description: No display: cannot reach DISPLAY=:4321")" = 1 ] ||
  { echo "FAIL: not one 'cannot reach' report for an unreachable display"; echo "$out"; exit 1; }
[ "$status" != 0 ] && [ "$status" != 124 ] || { echo "FAIL: exit status $status for an unreachable display"; exit 1; }
# With no terminal either, the start question cannot be asked: it is reported, never taken as No
# with a status of 0. So is one whose display is named but shows no box.
for display in "" "WAYLAND_DISPLAY=no-such-compositor"; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $display timeout 60 ./quillmere /3d </dev/null 2>&1 >/dev/null)"
  status=$?
  [ "$status" != 0 ] && [ "$status" != 124 ] || { echo "FAIL (${display:-no display}, no terminal): exit status $status"; echo "$out"; exit 1; }
  echo "$out" | grep -q "^Quillmere: WARNING: The 3D version" || { echo "FAIL (${display:-no display}): the question is not on standard error"; echo "$out"; exit 1; }
  [ "$(echo "$out" | grep -c "^Orvanta Error: Error Number: 5")" = 1 ] && echo "$out" | grep -q "Description: No display" ||
    { echo "FAIL (${display:-no display}): not one error report"; echo "$out"; exit 1; }
done
echo PASS
