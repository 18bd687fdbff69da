#!/usr/bin/env bash
# The game's score link in a real browser against quillmere-scores: `submitscore` opens Chromium on
# the server's page; a browser that prints pages shows the six times, and a driven one posts them
# and finds the entry and the drawn charts on the boards, which the JSON lists too.
set -uo pipefail
program_dir="$1"
source_dir="$2"
[ -x "$program_dir/quillmere" ] && [ -x "$program_dir/quillmere-scores" ] ||
  { echo "no program or score server in $program_dir" >&2; exit 1; }
if ! command -v chromium >/dev/null || ! command -v chromedriver >/dev/null; then
  echo "chromium or chromedriver is not installed (tools/install-deps installs them): skipped" >&2
  exit 77
fi
work="$(mktemp -d)"
server=""
cleanup() {
  [ -f "$work/browser.pid" ] && kill "$(cat "$work/browser.pid")" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server"
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$program_dir" "$work/Quillmere"
cd "$work/Quillmere"
unset DISPLAY WAYLAND_DISPLAY BROWSER QUILLMERE_SCORESERVERHOST
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The six stored times, through a restore of a hand-written backup.
source "$source_dir/tests/e2e/lib/example_scores.sh"

./quillmere-scores --listen 127.0.0.1:0 --db "$work/scores.sqlite" 2>"$work/server.log" &
server=$!
port=""
for _ in $(seq 600); do
  port="$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.log")"
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log" >&2; echo "FAIL: the server did not start" >&2; exit 1; }
export QUILLMERE_SCORESERVERHOST="localhost:$port"
flags="--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync"
flags="$(echo $flags)"

# A browser that fetches the page and prints it: the page with the six times.
dom="$(BROWSER="chromium $flags --user-data-dir=$work/dump --dump-dom %s" ./quillmere submitscore </dev/null 2>/dev/null)"
for shown in 'id="i2dScore1">40&nbsp;s' 'id="i2dScore2">55&nbsp;s' 'id="i2dScore3">1:01<' \
  'id="i3dScore1">56&nbsp;s' 'id="i3dScore2">12&nbsp;s' 'id="i3dScore3">34&nbsp;s' 'id="post"'; do
  grep -qF "$shown" <<<"$dom" || fail "the printed page lacks $shown: $(head -c 2000 <<<"$dom")"
done

# The browser the game starts stays open with a debugging port, for the driver to work it.
cat > "$work/browser" <<SCRIPT
#!/bin/sh
echo \$\$ > "$work/browser.pid"
exec chromium $flags --user-data-dir="$work/profile" --remote-debugging-port=0 "\$1"
SCRIPT
chmod +x "$work/browser"
BROWSER="$work/browser" ./quillmere submitscore </dev/null >/dev/null 2>&1 || fail "submitscore failed"
for _ in $(seq 600); do [ -s "$work/profile/DevToolsActivePort" ] && break; sleep 0.1; done
debug_port="$(head -1 "$work/profile/DevToolsActivePort" 2>/dev/null)"
if [ -z "$debug_port" ]; then
  fail "Chromium opened no debugging port"
else
  python3 "$source_dir/tests/e2e/lib/scores_browser.py" "$debug_port" "E2E <Player>" "$work/chromedriver.log" ||
    fail "the browser loop failed"
fi

# The JSON lists the entry, its name escaped.
boards="$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' \
  "http://127.0.0.1:$port/api/boards")"
grep -qF '"name":"E2E \u003cPlayer\u003e","time":40' <<<"$boards" || fail "/api/boards lacks the entry: $boards"

if [ "$failures" -ne 0 ]; then
  echo "--- server log" >&2
  cat "$work/server.log" >&2
  exit 1
fi
echo "scores browser: all passed"
