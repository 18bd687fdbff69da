#!/usr/bin/env bash
# The score submission run by the real program: the browser gets the score URL as one argument,
# the host comes from Quillmere.ini or the environment, no browser at all gives the message.
set -uo pipefail
program_dir="$1"
source_dir="$2"
[ -x "$program_dir/quillmere" ] || { echo "no program in $program_dir" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$program_dir" "$work/Quillmere"
cd "$work/Quillmere"
unset DISPLAY WAYLAND_DISPLAY BROWSER QUILLMERE_SCORESERVERHOST
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
run() { out="$(./quillmere "$@" </dev/null 2>&1)"; rc=$?; }

# A browser that records each of its arguments on a line of its own.
cat > "$work/browser" <<SCRIPT
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done > "$work/args.part" && /bin/mv "$work/args.part" "$work/args"
SCRIPT
chmod +x "$work/browser"
wait_args() {
  for _ in $(seq 1 500); do [ -f "$work/args" ] && return 0; sleep 0.01; done
  return 1
}

# Scores go in through a restore of a hand-written backup.
source "$source_dir/tests/e2e/lib/example_scores.sh"

query="Submit=True&i2dScore1=40&i2dScore2=55&i2dScore3=61&i3dScore1=56&i3dScore2=12&i3dScore3=34"
BROWSER="$work/browser" QUILLMERE_SCORESERVERHOST=scores.test run Submit+Score
[ "$rc" -eq 0 ] || fail "Submit+Score exited $rc: $out"
wait_args || fail "the browser was not started"
[ "$(cat "$work/args" 2>/dev/null)" = "http://scores.test/qms/qmscores.asp?$query" ] ||
  fail "browser got: $(cat "$work/args" 2>/dev/null)"
[ ! -e temp.htm ] || fail "temp.htm left behind"

# The host from Quillmere.ini when the environment does not set one.
rm -f "$work/args"
sed -i 's/^ScoreServerHost *=.*/ScoreServerHost = from-ini.test/' Quillmere.ini
BROWSER="$work/browser" run -submitscore
wait_args || fail "the browser was not started for the second run"
[ "$(cat "$work/args" 2>/dev/null)" = "http://from-ini.test/qms/qmscores.asp?$query" ] ||
  fail "browser got: $(cat "$work/args" 2>/dev/null)"

# Neither $BROWSER nor xdg-open: the message, no report, no scratch file.
PATH=/nonexistent run submitscore
[ "$rc" -eq 0 ] || fail "no browser exited $rc: $out"
grep -qF "Could not find your default internet browser!" <<<"$out" || fail "no message: $out"
grep -qF "Orvanta Error" <<<"$out" && fail "no browser is not an error report: $out"
[ ! -e temp.htm ] || fail "temp.htm left behind without a browser"

# A second score text that cannot be cut ends with the error report.
printf '%s' "${record/Score2nd=\'2nd 12(s) 34(s)\'/Score2nd=\'\'}" > backup.ini
./quillmere setuprestore </dev/null >/dev/null 2>&1
BROWSER="$work/browser" run submitscore
[ "$rc" -ne 0 ] || fail "an uncuttable score must exit non-zero"
grep -qF "Error Number: 5" <<<"$out" || fail "no report for an uncuttable score: $out"
[ ! -e temp.htm ] || fail "temp.htm left behind after an error"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "maintenance submitscore: all passed"
