#!/usr/bin/env bash
# quillmere-scores under wrk on loopback, on SQLite and on PostgreSQL (a server of its own, started
# here as in the tests): GET /api/boards beside the same server answering a static file of the same
# size (the HTTP library's own ceiling here), both flat out; /api/boards paced to about 1,000
# requests a second; and posts with signed tokens flat out, with the boards read meanwhile.
# Usage: bash bench/scores_wrk.sh [build folder] [read seconds=20] [post seconds=60]
# Needs wrk and PostgreSQL 15 (tools/install-deps). Prints the figures and a summary at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/bench-scores}"
read_s="${2:-20}"
post_s="${3:-60}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON >/dev/null
cmake --build "$build" --target quillmere-scores scores_tokens -j"$(nproc)" >/dev/null
server_bin="$build/Quillmere/quillmere-scores"
tokens_bin="$build/bench/scores_tokens"
lua="$here/bench/scores"

work="$(mktemp -d)"
chmod 755 "$work"
server=""
pg_bin=/usr/lib/postgresql/15/bin
pg_user=""
[ "$(id -u)" -eq 0 ] && pg_user=nobody
as_pg() { if [ -n "$pg_user" ]; then (cd "$work" && runuser -u "$pg_user" -- "$@"); else "$@"; fi; }
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -d "$work/pg" ] && as_pg "$pg_bin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {  # database, then extra options; sets $server and $port
  "$server_bin" --listen 127.0.0.1:0 --db "$1" --posts-per-minute 0 --files "$work/files" "${@:2}" \
    2>"$work/server.log" &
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

# Requests a second and the p99 latency in ms from wrk's output.
rate() { awk '/^Requests\/sec:/ {printf "%.0f", $2}' "$1"; }
p99() {
  awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
       f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.2f", v * f }' "$1"
}

summary=()
run_store() {  # name, database
  local name="$1" db="$2"
  mkdir -p "$work/files"
  start_server "$db"
  # Boards with entries on many days' worth of spread: a few thousand posts first.
  "$tokens_bin" "$db" 3000 > "$work/seed.txt"
  wrk -t1 -c4 -d60s -s "$lua/posts.lua" "http://127.0.0.1:$port" -- "$work/seed.txt" 1 \
    > "$work/seed.out" 2>&1 &
  local seeder=$!
  for _ in $(seq 600); do
    [ "$(curl -s "http://127.0.0.1:$port/api/boards" | grep -o '"count":[0-9]*' | head -1 | cut -d: -f2)" -ge 3000 ] && break
    sleep 0.1
  done
  kill "$seeder" 2>/dev/null; wait "$seeder" 2>/dev/null || true
  curl -s "http://127.0.0.1:$port/api/boards" > "$work/boards.json"
  local size; size="$(stat -c %s "$work/boards.json")"
  head -c "$size" /dev/zero | tr '\0' 'x' > "$work/files/static.json"

  echo "== $name: GET /api/boards ($size bytes) and a static file of the same size, ${read_s}s each"
  wrk -t1 -c8 -d"${read_s}s" --latency "http://127.0.0.1:$port/files/static.json" > "$work/static.out"
  wrk -t1 -c8 -d"${read_s}s" --latency "http://127.0.0.1:$port/api/boards" > "$work/api.out"
  grep -E 'Requests/sec|99%|Non-2xx|Socket errors' "$work/static.out" | sed 's/^/  static: /'
  grep -E 'Requests/sec|99%|Non-2xx|Socket errors' "$work/api.out" | sed 's/^/  api:    /'
  wrk -t1 -c8 -d"${read_s}s" --latency -s "$lua/paced.lua" "http://127.0.0.1:$port/api/boards" -- 7 > "$work/paced.out"
  grep -E 'rate:|99%' "$work/paced.out" | sed 's/^/  paced:  /'

  echo "== $name: posts for ${post_s}s, the boards read meanwhile at about 200 a second"
  local threads=1
  "$tokens_bin" "$db" 200000 > "$work/tokens.txt"
  wrk -t1 -c2 -d"${post_s}s" --latency -s "$lua/paced.lua" "http://127.0.0.1:$port/api/boards" -- 10 \
    > "$work/during.out" &
  local reader=$!
  wrk -t"$threads" -c8 -d"${post_s}s" --latency -s "$lua/posts.lua" "http://127.0.0.1:$port" -- \
    "$work/tokens.txt" "$threads" > "$work/posts.out"
  wait "$reader"
  grep -E 'posts acknowledged|99%|Non-2xx' "$work/posts.out" | sed 's/^/  posts:  /'
  grep -E 'rate:|99%' "$work/during.out" | sed 's/^/  boards: /'
  stop_server

  local posted; posted="$(sed -n 's/.*posts acknowledged: [0-9]* (\([0-9]*\)\/s).*/\1/p' "$work/posts.out")"
  summary+=("$(printf '%-10s | %6s | %6s | %4s | %6s | %6s | %5s | %6s | %6s' "$name" \
    "$(rate "$work/static.out")" "$(rate "$work/api.out")" \
    "$(awk -v a="$(rate "$work/api.out")" -v s="$(rate "$work/static.out")" 'BEGIN {printf "%.2f", a / s}')" \
    "$(p99 "$work/api.out")" "$(p99 "$work/paced.out")" "$(sed -n 's/rate: \([0-9]*\).*/\1/p' "$work/paced.out")" \
    "$posted" "$(p99 "$work/during.out")")")
}

run_store SQLite "$work/scores.sqlite"

if [ -x "$pg_bin/initdb" ]; then
  mkdir -p "$work/pg"
  [ -n "$pg_user" ] && chown "$pg_user" "$work/pg"
  as_pg "$pg_bin/initdb" -D "$work/pg" -U scores --auth=trust -E UTF8 --locale=C >/dev/null
  pg_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  as_pg "$pg_bin/pg_ctl" -D "$work/pg" -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg" \
    -l "$work/pg/server.log" -w start >/dev/null
  as_pg "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U scores scores
  run_store PostgreSQL "postgresql://scores@127.0.0.1:$pg_port/scores"
else
  echo "PostgreSQL 15 is not installed: its run is left out" >&2
fi

echo
echo "store      | static | boards | x    | p99 ms | paced  | rate  | posts  | boards p99 ms"
echo "           | req/s  | req/s  |      | flat   | p99 ms | req/s | /s     | during posts"
printf '%s\n' "${summary[@]}"
