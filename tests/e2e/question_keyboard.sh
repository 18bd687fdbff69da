#!/usr/bin/env bash
# The 3D start question takes the keyboard itself on an X server without a window manager, where
# the keyboard otherwise goes to whatever is under the pointer: with the pointer away from the
# box, Return answers Yes and the game comes up.
# Called as: bash question_keyboard.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in Xvfb xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }
if [ -z "${QM_UNDER_XVFB:-}" ]; then
  source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
  QM_UNDER_XVFB=1 in_xvfb -screen 0 1024x768x24 -noreset -- bash "$0" "$@"
  exit $?
fi
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"
cd "$work"
unset WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy QUILLMERE_WINDOWED=0
fail() {
  echo "FAIL: $*"
  echo "--- program output"
  cat run.log
  exit 1
}

./quillmere /3d </dev/null >run.log 2>&1 &
pid=$!
box=""
for _ in $(seq 300); do
  for w in $(xdotool search --class '' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ] &&
      xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && box="$w"
  done
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended without its question"
  sleep 0.1
done
[ -n "$box" ] || fail "no start question"
# The pointer to the top-left corner, off the box (which opens centred).
xdotool mousemove --sync 0 0
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$X" -gt 0 ] && [ "$Y" -gt 0 ] || fail "the box lies under the pointer at $X,$Y"
# The box has the keyboard once it is mapped; until then a key would go to the root window.
focused=""
for _ in $(seq 100); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ] && { focused=1; break; }
  sleep 0.1
done
[ -n "$focused" ] || fail "the box did not take the keyboard (focus: $(xdotool getwindowfocus 2>/dev/null))"
xdotool key Return
game=""
for _ in $(seq 600); do
  game="$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null | head -1)"
  [ -n "$game" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended: Return did not answer Yes"
  sleep 0.1
done
[ -n "$game" ] || fail "no game window after Return"
kill -TERM "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end on SIGTERM"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
echo "question keyboard: passed"
