#!/usr/bin/env bash
# quillmere-scores (Release) on loopback, started as the README says, under hostile clients: three
# 200 MB header floods at once (the server's resident and peak memory before and after), a second
# server on the same port, and 2,000 slow-header connections from 200 loopback addresses for a
# minute while wrk reads / at about 500 a second from another address and curl times / once a
# second; then /api/boards paced to about 1,000 a second on a board of a few thousand entries.
# Usage: bash bench/scores_hostile.sh [build folder] [slow seconds=60]
# Needs wrk, curl and python3. Prints the figures and a summary at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/bench-scores}"
slow_s="${2:-60}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON >/dev/null
cmake --build "$build" --target quillmere-scores scores_tokens -j"$(nproc)" >/dev/null
server_bin="$build/Quillmere/quillmere-scores"
tokens_bin="$build/bench/scores_tokens"
helpers="$here/bench/scores"

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
db="$work/scores.sqlite"

start_server() {  # port (0: a free one), then extra options; sets $server and $port
  "$server_bin" --listen "127.0.0.1:$1" --db "$db" "${@:2}" 2>"$work/server.log" &
  server=$!
  port=""
  for _ in $(seq 300); do
    port="$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.log")"
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  cat "$work/server.log" >&2
  exit 1
}
stop_server() { kill "$server"; wait "$server" || true; server=""; }
memory() {  # VmRSS and VmHWM of the server in MB
  awk '/^VmRSS:/ {r = $2} /^VmHWM:/ {h = $2} END {printf "%.1f %.1f", r / 1024, h / 1024}' \
    "/proc/$server/status"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
percentile() {  # wrk's --latency line for a percentile ("50%", "99%"), in ms
  awk -v p="$1" '$1 == p { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
       f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.2f", v * f }' "$2"
}
errors() {  # wrk's socket errors and non-2xx answers, added up
  awk '/Socket errors/ {for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+,?$/) n += $i}
       /Non-2xx/ {n += $NF} END {print n + 0}' "$1"
}
loads=("start: $(load)")

# Boards with a few thousand entries, posted through a server of their own (no post limit) before
# the measured one starts on the same file.
start_server 0 --posts-per-minute 0
"$tokens_bin" "$db" 3000 > "$work/seed.txt"
wrk -t1 -c4 -d60s -s "$helpers/posts.lua" "http://127.0.0.1:$port" -- "$work/seed.txt" 1 \
  > "$work/seed.out" 2>&1 &
seeder=$!
for _ in $(seq 600); do
  [ "$(curl -s "http://127.0.0.1:$port/api/boards" | grep -o '"count":[0-9]*' | head -1 | cut -d: -f2)" -ge 3000 ] && break
  sleep 0.1
done
kill "$seeder" 2>/dev/null; wait "$seeder" 2>/dev/null || true
echo "== boards seeded: $(curl -s "http://127.0.0.1:$port/api/boards" | grep -o '"count":[0-9]*' | head -1 | cut -d: -f2) entries on the first board"
stop_server

# The measured server: as the README starts it, on a free port.
start_server 0
url="http://127.0.0.1:$port"
for path in / /api/boards /healthz; do curl -s -o /dev/null "$url$path"; done

echo "== three 200 MB header floods at once"
read -r rss0 hwm0 <<< "$(memory)"
python3 "$helpers/header_flood.py" 127.0.0.1 "$port" 3 200 | tee "$work/flood.out"
sleep 1
read -r rss1 hwm1 <<< "$(memory)"
echo "  VmRSS $rss0 -> $rss1 MB, VmHWM $hwm0 -> $hwm1 MB"
loads+=("after the floods: $(load)")

echo "== a second server on port $port"
t0="$(date +%s.%N)"
set +e
timeout 10 "$server_bin" --listen "127.0.0.1:$port" --db "$db" 2> "$work/second.log"
second_rc=$?
set -e
second_s="$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN {printf "%.3f", b - a}')"
echo "  exit $second_rc after $second_s s: $(tail -1 "$work/second.log")"

echo "== ${slow_s}s: 2,000 slow-header connections from 127.0.0.2-201, wrk reading / from 127.0.0.1"
python3 "$helpers/slow_headers.py" 127.0.0.1 "$port" 2000 200 127.0.0.2 "$slow_s" \
  > "$work/slow.out" &
slow=$!
sleep 2  # the ramp (one second) done
# wrk paces each connection (bench/scores/paced.lua): 10 connections, 19 ms apart, about 500/s.
wrk -t1 -c10 -d"$((slow_s - 4))s" --latency -s "$helpers/paced.lua" "$url/" -- 19 \
  > "$work/reader.out" &
reader=$!
: > "$work/curl.txt"
for i in $(seq "$((slow_s - 3))"); do
  next="$(date +%s.%N)"
  [ "$i" -eq "$((slow_s / 2))" ] && curl -s -m 10 "$url/metrics" > "$work/metrics.mid" || true
  curl -s -o /dev/null -m 10 -w '%{time_total} %{http_code}\n' "localhost:$port/" >> "$work/curl.txt" \
    || echo "error $?" >> "$work/curl.txt"
  sleep "$(awk -v n="$next" -v now="$(date +%s.%N)" 'BEGIN {d = n + 1 - now; print (d > 0 ? d : 0)}')"
done
loads+=("during the slow connections: $(load)")
wait "$reader"
wait "$slow"
read -r rss2 hwm2 <<< "$(memory)"
cat "$work/slow.out"
grep -E '^ +(50|99)%|rate:|Non-2xx|Socket errors|requests in' "$work/reader.out" | sed 's/^/  wrk: /'
curl_n="$(grep -c . "$work/curl.txt")"
curl_bad="$(awk '$1 == "error" || $2 != 200 || $1 >= 1 {n++} END {print n + 0}' "$work/curl.txt")"
curl_max="$(awk '$1 != "error" && $1 > m {m = $1} END {printf "%.3f", m}' "$work/curl.txt")"
curl_med="$(awk '$1 != "error" {print $1}' "$work/curl.txt" | sort -g | awk '{a[NR] = $1} END {printf "%.3f", a[int((NR + 1) / 2)]}')"
echo "  curl localhost:$port/ once a second: $curl_n times, median $curl_med s, slowest $curl_max s, $curl_bad not a 200 under 1 s"
echo "  VmRSS $rss2 MB, VmHWM $hwm2 MB after the slow connections"
grep -E '^quillmere_(open_connections|refused_connections_total|http_requests_total)' \
  "$work/metrics.mid" | sed 's/^/  at half time: /' || true

echo "== /api/boards paced to about 1,000 a second (8 connections, 7 ms apart), 20 s"
wrk -t1 -c8 -d20s --latency -s "$helpers/paced.lua" "$url/api/boards" -- 7 > "$work/paced.out"
grep -E '^ +(50|99)%|rate:|Non-2xx|Socket errors' "$work/paced.out" | sed 's/^/  /'
loads+=("end: $(load)")
stop_server

echo
echo "what | figure | goal"
echo "reader / at ~500/s beside 2,000 slow connections | $(sed -n 's/rate: \([0-9]*\).*/\1/p' "$work/reader.out")/s, p50 $(percentile 50% "$work/reader.out") ms, p99 $(percentile 99% "$work/reader.out") ms, $(errors "$work/reader.out") errors | p99 < 50 ms, no error"
echo "curl localhost:PORT/ once a second | $curl_n times, slowest $curl_max s, $curl_bad over 1 s or failed | each < 1 s"
echo "three 200 MB header floods: VmRSS | $rss0 -> $rss1 MB | < 100 MB after"
echo "three 200 MB header floods: VmHWM | $hwm0 -> $hwm1 MB (+$(awk -v a="$hwm0" -v b="$hwm1" 'BEGIN {printf "%.1f", b - a}')) | < +50 MB"
echo "second server on the same port | exit $second_rc after $second_s s | non-zero, at once"
echo "/api/boards at ~1,000/s | $(sed -n 's/rate: \([0-9]*\).*/\1/p' "$work/paced.out")/s, p99 $(percentile 99% "$work/paced.out") ms | p99 < 20 ms"
echo "load average (1, 5, 15 min) | $(printf '%s; ' "${loads[@]}")"
