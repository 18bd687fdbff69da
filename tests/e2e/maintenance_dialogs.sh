#!/usr/bin/env bash
# With a display, the switches' messages are real message boxes (under Xvfb) that Return closes:
# the error report of a restore without backup, and the no-browser message of submitscore.
set -uo pipefail
program_dir="$1"
[ -x "$program_dir/quillmere" ] || { echo "no program in $program_dir" >&2; exit 1; }
if [ -z "${QM_UNDER_XVFB:-}" ]; then
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null ||
    { echo "Xvfb, xdotool or xprop missing" >&2; exit 77; }
  source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
  QM_UNDER_XVFB=1 in_xvfb -screen 0 1024x768x24 -noreset -- bash "$0" "$@"
  exit $?
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$program_dir" "$work/Quillmere"
cd "$work/Quillmere"
unset WAYLAND_DISPLAY BROWSER
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The window whose title is $1 (message boxes are found by class, then their name is read).
find_box() {
  for _ in $(seq 1 100); do
    for w in $(xdotool search --class "" 2>/dev/null); do
      xprop -id "$w" WM_NAME 2>/dev/null | grep -qF "\"$1\"" && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Starts the program (with the environment settings in $run_env), answers the box titled $1
# with Return, and waits for the end.
run_env=()
answer_box() {
  local title="$1"; shift
  env "${run_env[@]}" ./quillmere "$@" </dev/null >"$work/out" 2>&1 &
  local pid=$!
  local w
  if w="$(find_box "$title")"; then
    xdotool windowfocus --sync "$w" key Return
  else
    fail "no box titled '$title' for: $*"
  fi
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end after Return ($*)"
    kill "$pid"
  fi
  wait "$pid"
  rc=$?
  out="$(cat "$work/out")"
}

answer_box "Orvanta Error" setuprestore
[ "$rc" -ne 0 ] || fail "the error report must end with a non-zero status"
# The box was found above; standard error keeps one copy of the report for logs.
[ "$(grep -c "^Orvanta Error: Error Number: 53" <<<"$out")" = 1 ] || fail "the report is not logged once beside its box: $out"

run_env=(PATH=/nonexistent)
answer_box "Open Website" submitscore
[ "$rc" -eq 0 ] || fail "no browser exited $rc: $out"
[ ! -e temp.htm ] || fail "temp.htm left behind"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "maintenance dialogs: all passed"
