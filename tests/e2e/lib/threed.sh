# Helpers for end-to-end scripts that drive the 3D game under Xvfb; sourced by a script that runs
# inside the X server, from the program folder's copy. Sets `pid` (the game) and `game` (its window).
# Lives outside tests/e2e/*.sh so it is not run as a test of its own.
set -uo pipefail
export SDL_AUDIODRIVER=dummy
pid=""
game=""
# The interpreter itself: a version manager's wrapper costs seconds a call on a busy machine.
PY="$(python3 -c 'import sys; print(sys.executable)')"

fail() {
  echo "FAIL: $*"
  echo "--- program output"
  cat run.log 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# One value (or several, space-separated) of the settings record.
setting() {
  "$PY" -c "import sqlite3,sys; print(*('' if v is None else v for v in sqlite3.connect('Quillmere.mdb').execute('SELECT ' + sys.argv[1] + ' FROM Settings WHERE ID=1').fetchone()))" "$1"
}

# Starts the 3D game and answers its warning box with `key` (Return: Yes, Escape: No). SDL's boxes
# are found by class, not by name. Now and then SDL cannot show its box under Xvfb (the program
# then prints the question and takes No): such a start is made again, at most twice.
start_and_answer() {
  local key="$1" box="" w try
  for try in 1 2 3; do
    ./quillmere /3d > run.log 2>&1 &
    pid=$!
    box=""
    for _ in $(seq 300); do
      grep -q "^Quillmere: WARNING" run.log && break
      for w in $(xdotool search --class '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ] && box="$w"
      done
      [ -n "$box" ] && break
      sleep 0.1
    done
    [ -n "$box" ] && break
    grep -q "^Quillmere: WARNING" run.log || fail "no warning box"
    echo "start $try: no box could be shown, starting again"
    wait "$pid"
  done
  [ -n "$box" ] || fail "no warning box in three starts"
  # A key sent while the box is still settling can be lost: press again until the box is gone.
  for _ in 1 2 3 4 5; do
    sleep 0.5
    xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box" 2>/dev/null
    xdotool key "$key"
    for _ in $(seq 20); do
      xwininfo -id "$box" 2>/dev/null | grep -q 'IsViewable' || return 0
      sleep 0.1
    done
  done
  fail "the warning box does not take the answer"
}

# Waits for the game window (answering a warning box that came again) and focuses it.
find_game() {
  local i w
  for i in $(seq 600); do
    game="$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null | head -1)"
    if [ -n "$game" ]; then
      xdotool windowfocus --sync "$game" 2>/dev/null || xdotool windowfocus "$game" 2>/dev/null
      return 0
    fi
    grep -q "^Orvanta Error" run.log && fail "the game ended in an error report"
    # When SDL's first box fails after it was mapped, the program shows the question again.
    if [ $((i % 10)) = 0 ]; then
      for w in $(xdotool search --class '' 2>/dev/null); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ]; then
          echo "the warning box came again: answering it"
          xdotool windowfocus "$w" 2>/dev/null
          xdotool key Return
        fi
      done
    fi
    sleep 0.1
  done
  for w in $(xdotool search --class '' 2>/dev/null); do echo "window $w: $(xdotool getwindowname "$w" 2>/dev/null)"; done
  kill -0 "$pid" 2>/dev/null && echo "the program is still running"
  return 1
}

# Waits for the game to end by itself; its exit status is left in `status`. The bound only stops a
# game that hangs: a loaded machine's sanitized close can take many seconds.
wait_end() {
  for _ in $(seq 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  status=0
  wait "$pid" || status=$?
}

# The screen as a PPM file (shot.ppm); the colours of pixels of it as "r g b" lines; where the menu's
# pointer stands on it, as "x y" of its tip (nothing when it is not drawn).
shot() { import -window root -depth 8 shot.ppm 2>/dev/null || fail "no screenshot"; }
px() { "$PY" -S ./screen.py px "$@"; }
find_pointer() { "$PY" -S ./screen.py pointer; }

# Driving the game through its screens (keys and buttons are held $HOLD seconds, which the script
# sets).
# Pixels of the shipped screens that tell what is shown: the menu's near-white background, the
# Play button lit under the pointer, the console's bright bottom edge.
menu_shown() {
  local r g b
  while read -r r g b; do
    [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ] || return 1
  done <<< "$(px 1018 5 5 760 1018 760)"
}
play_lit() { read -r r g b <<< "$(px 400 66)"; [ "$r" -ge 200 ] && [ "$b" -le 150 ]; }
console_shown() { [ "$(px 1020 298)" = "120 160 230" ]; }

# Holds a key until `check` holds on a fresh screenshot (at most `limit` seconds), then lets go.
hold_until() {
  local key="$1" check="$2" limit="${3:-30}" t=0
  xdotool keydown "$key"
  while :; do
    sleep "$HOLD"
    shot
    if $check; then xdotool keyup "$key"; sleep "$HOLD"; return 0; fi
    t=$((t + 1))
    [ "$t" -ge "$limit" ] && { xdotool keyup "$key"; return 1; }
  done
}
not_menu() { ! menu_shown; }

# One key press, held long enough that a frame sees it down and, after it, one sees it up.
press() {
  xdotool keydown "$1"
  sleep "$HOLD"
  xdotool keyup "$1"
  sleep "$HOLD"
}
type_line() {
  local i ch
  for ((i = 0; i < ${#1}; i++)); do
    ch="${1:i:1}"
    case "$ch" in
      ,) press comma ;;
      " ") press space ;;
      *) press "$ch" ;;
    esac
  done
  press Return
}

# Where the menu's pointer is drawn on a fresh screenshot, in `at` ("x y"; empty when it is not
# drawn).
look_pointer() {
  shot
  at="$(find_pointer)"
}
# Takes screenshots until the pointer is drawn where `check x y` holds (at most `limit` of them,
# about a minute on a busy machine); 1 when it never is. `at` is the last place seen.
await_pointer() {
  local check="$1" limit="${2:-120}" i
  for ((i = 0; i < limit; i++)); do
    look_pointer
    [ -n "$at" ] && $check $at && return 0
  done
  return 1
}
drawn() { :; }
at_corner() { [ "$1" = 0 ] && [ "$2" = 0 ]; }
off_corner() { ! at_corner "$@"; }

# Moves the menu's pointer onto (x, y). The game sums the mouse's motion once a frame and stops
# the pointer at the screen's edges, and on a busy machine its frames come seconds apart: a
# correction made from a screenshot taken before the last motion was taken goes astray, and two
# motions taken in one frame act as one (pushed into the corner and out again, the pointer stays
# in the corner). So no motion is sent before the drawn pointer shows the last one taken. The
# pointer goes first to the top left corner, where it stops however far it is pushed (a pointer
# seen there needs no push, and a push would not show); from there one motion by (x, y), taken
# whole in one frame, lands it.
point_at() {
  local x="$1" y="$2" try px_ py_
  at=""
  for try in 1 2 3 4 5; do
    await_pointer drawn || fail "the menu's pointer is not drawn"
    if ! at_corner $at; then
      xdotool mousemove_relative -- -2000 -2000
      if ! await_pointer at_corner; then
        echo "point_at: the pointer does not come to the corner (last seen at ${at:-nowhere})"
        continue
      fi
    fi
    xdotool mousemove_relative -- "$x" "$y"
    if ! await_pointer off_corner; then
      echo "point_at: the pointer does not leave the corner"
      continue
    fi
    read -r px_ py_ <<< "$at"
    [ $((px_ - x)) -ge -3 ] && [ $((px_ - x)) -le 3 ] && [ $((py_ - y)) -ge -3 ] && [ $((py_ - y)) -le 3 ] &&
      return 0
    echo "point_at: try $try took the pointer to $at, not ($x, $y)"
  done
  fail "the pointer does not reach ($x, $y); last seen at ${at:-nowhere}"
}

# Play: point at it, see it lit, click until the menu is gone.
click_play() {
  point_at 511 66
  shot
  play_lit || fail "the Play button is not lit under the pointer"
  for _ in 1 2 3 4 5; do
    xdotool mousedown 1
    sleep "$HOLD"
    xdotool mouseup 1
    sleep "$HOLD"
    shot
    not_menu && return 0
  done
  fail "Play does not close the menu"
}
