#!/usr/bin/env bash
# Soak of the 3D game (not part of ./test): the real program with the shipped world under Xvfb
# for a while, driven by random keys, mouse moves, wheel turns and now and then a press on the
# menu's Play button, its memory sampled every 10 s. Passes when no sanitizer report and no
# error report appear, the game is still running at the end and ends on SIGTERM, and its memory
# is flat after the first minute.
#
#   bash tests/soak/soak_3d.sh [program folder] [minutes]
# Defaults: build/test/Quillmere (the sanitizer build of ./test) and 10 minutes.
# Needs xvfb-run, xdotool and python3. Prints the samples and a summary; exit 0 = pass.
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
prog="$(cd "${1:-$here/build/test/Quillmere}" && pwd)"
minutes="${2:-10}"
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
done
[ -x "$prog/quillmere" ] || { echo "no program in $prog"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$prog"/. "$work/"

cat > "$work/drive.sh" <<'DRIVE'
set -uo pipefail
cd "$1"
minutes="$2"
# Small sanitizer quarantine: with the default 256 MB of freed memory held back, memory would
# climb for minutes by design and hide a real leak.
export SDL_AUDIODRIVER=dummy QUILLMERE_WINDOWED=0
export ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=16:thread_local_quarantine_size_kb=256"
export UBSAN_OPTIONS="print_stacktrace=1"
pid=""
fail() { echo "FAIL: $*"; echo "--- program output (last 40 lines)"; tail -40 run.log 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }

# The start asks for confirmation in a box: Return answers Yes. SDL's boxes are found by class.
./quillmere /3d > run.log 2>&1 &
pid=$!
answered=""
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended during its start"
  for w in $(xdotool search --class '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quillmere" ]; then
      xdotool windowfocus "$w" 2>/dev/null
      xdotool key Return
      answered=1
    fi
  done
  game="$(xdotool search --name 'Direct3D 1st Person Game' 2>/dev/null | head -1)"
  [ -n "$game" ] && break
  sleep 0.2
done
[ -n "$game" ] || fail "no game window"
echo "game window up (warning answered: ${answered:-no box seen})"

# Every key a player might press: the game keys, the console and menu keys, letters, digits and
# editing keys (typed into the console when it is open). Held ~0.1 s: keys are sampled per frame.
keys=(e d w r s f space Escape grave 0 1 2 Return BackSpace Up Down Left Right Tab
      a b c g h i j k l m n o p q t u v x y z 3 4 5 6 7 8 9 minus period slash)
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null; }
check_log() {
  grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer" run.log &&
    fail "a sanitizer report"
  grep -q "^Orvanta Error" run.log && fail "an error report"
  for w in $(xdotool search --class '' 2>/dev/null); do
    name="$(xdotool getwindowname "$w" 2>/dev/null)"
    case "$name" in *Error*) fail "an error box: $name" ;; esac
  done
  kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
}
# The menu (shown at the start and after Escape) is left through Play, at (396..626, 50..83):
# the pointer is pushed into the top left corner first, then moved onto the button.
press_play() {
  xdotool mousemove_relative -- -4000 -4000
  sleep 0.05
  xdotool mousemove_relative -- 511 66
  sleep 0.05
  xdotool click 1
}

start=$(date +%s)
end=$((start + minutes * 60))
next_sample=$start
next_play=$start
samples=()
events=0
while [ "$(date +%s)" -lt "$end" ]; do
  now=$(date +%s)
  if [ "$now" -ge "$next_sample" ]; then
    check_log
    kb="$(rss)"
    samples+=("$((now - start)):$kb")
    echo "t=$((now - start))s rss=${kb} KB events=$events"
    next_sample=$((next_sample + 10))
  fi
  if [ "$now" -ge "$next_play" ]; then
    press_play
    next_play=$((now + 20))
  fi
  case $((RANDOM % 4)) in
    0 | 1) k="${keys[RANDOM % ${#keys[@]}]}"; xdotool keydown "$k"; sleep 0.1; xdotool keyup "$k" ;;
    2) xdotool mousemove_relative -- $((RANDOM % 201 - 100)) $((RANDOM % 121 - 60)) ;;
    3) xdotool click $((4 + RANDOM % 2)) ;;
  esac
  events=$((events + 1))
  sleep 0.05
done
check_log
kill -TERM "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end on SIGTERM"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" run.log && fail "a sanitizer report at the end"

# Flat: after the first minute the resident size grows by no more than 24 MB in all, and the
# fitted trend over that time is under 2 MB a minute.
python3 - "${samples[@]}" <<'PY' || fail "memory is not flat after the first minute"
import sys
pts = [(int(t), int(kb)) for t, kb in (s.split(":") for s in sys.argv[1:]) if kb]
late = [(t, kb) for t, kb in pts if t >= 60]
if len(late) < 3:
    print("too few samples after the first minute"); sys.exit(1)
base = late[0][1]
growth = max(kb for _, kb in late) - base
n = len(late); mt = sum(t for t, _ in late) / n; mk = sum(kb for _, kb in late) / n
slope = sum((t - mt) * (kb - mk) for t, kb in late) / max(1e-9, sum((t - mt) ** 2 for t, _ in late)) * 60
print(f"memory after 1 min: {base / 1024:.1f} MB; highest later {max(kb for _, kb in late) / 1024:.1f} MB; "
      f"growth {growth / 1024:.1f} MB; trend {slope / 1024:.2f} MB/min over {late[-1][0] - late[0][0]} s")
sys.exit(0 if growth <= 24 * 1024 and slope <= 2 * 1024 else 1)
PY
echo "events sent: $events"
echo "PASS"
DRIVE

xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24 -noreset" bash "$work/drive.sh" "$work" "$minutes"
