#!/usr/bin/env bash
# Application on the session bus: read by another program while the flat game runs, a request too
# large for any of its names refused without being repeated, a second game under its instance
# name, the bus going away under a running game, a bus daemon that is stopped when the game starts
# (on a real X server, where SDL's video start would reach the bus too), and a game without any bus.
# Called as: bash application_bus.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
for tool in dbus-run-session dbus-daemon busctl; do command -v "$tool" >/dev/null || exit 77; done
[ -x "$prog/quillmere" ] || { echo "skipped: no program in $prog"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Each game its own folder, so nothing a game keeps beside itself stands between the two.
mkdir "$work/one" "$work/two"
cp -r "$prog"/. "$work/one/"
cp -r "$prog"/. "$work/two/"

cat >"$work/lib.sh" <<'LIB'
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
name=net.quillmere.Quillmere
iface=net.quillmere.Quillmere.Application
fail() { echo "FAIL: $*"; exit 1; }
# Starts the game in folder $1, output to $1/game.log; sets $pid.
start() {
  (cd "$1" && exec ./quillmere >game.log 2>&1) &
  pid=$!
}
# Waits until bus name $1 is there (a sanitizer build starts slowly).
wait_name() {
  for _ in $(seq 1 600); do
    busctl --user status "$1" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended before publishing $1"
    sleep 0.1
  done
  fail "$1 did not appear"
}
# Ends the game like a desktop logout would and expects an orderly end.
finish() {
  kill -TERM "$1"
  for _ in $(seq 1 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && { kill -KILL "$1"; fail "game $1 still running after SIGTERM"; }
  wait "$1"; local rc=$?
  [ "$rc" = 0 ] || fail "game $1 ended with status $rc"
}
LIB

# The first game owns the name; every property reads back as it should.
cat >"$work/read.sh" <<'RUN'
source "$1/lib.sh"
start "$1/one"; one=$pid
wait_name "$name"
props="AppProcessId AppThreadId AppHInstance AppComments AppCompanyName AppFileDescription
  AppLegalCopyright AppLegalTrademarks AppMajor AppMinor AppProductName AppRevision AppTitle"
# shellcheck disable=SC2086
got="$(busctl --user get-property "$name" /Application "$iface" $props)" || fail "reading the properties"
echo "$got"
exe_start="$(awk -v exe="$(readlink -f "$1/one/quillmere")" '$6 == exe { print $1; exit }' "/proc/$one/maps")"
hinstance="$(python3 -c "import sys; v = int(sys.argv[1].split('-')[0], 16) & 0xffffffff; print(v - (1 << 32) if v >= 1 << 31 else v)" "$exe_start")"
want="i $one
i $one
i $hinstance"
[ "$(echo "$got" | head -3)" = "$want" ] || fail "process, thread and instance should be $one, $one, $hinstance"
want='s ""
s "Copyright (C) Orvanta"
s ""
s "1"
s "1"
s "Quillmere"
s "0"
s "Quillmere"'
[ "$(echo "$got" | sed -n '6,13p')" = "$want" ] || fail "version texts"
echo "$got" | sed -n '4,5p' | grep -qv '^s ""$' || fail "comments and company name should not be empty"
# The interface in its order with its types, beside the standard ones.
xml="$(busctl --user call "$name" /Application org.freedesktop.DBus.Introspectable Introspect)"
order="$(echo "$xml" | grep -o 'property name=\\"[A-Za-z]*\\" type=\\"[is]\\" access=\\"read\\"' | sed 's/property name=\\"\([A-Za-z]*\)\\" type=\\"\(.\)\\".*/\1:\2/' | tr '\n' ' ')"
[ "$order" = "AppProcessId:i AppThreadId:i AppHInstance:i AppComments:s AppCompanyName:s AppFileDescription:s AppLegalCopyright:s AppLegalTrademarks:s AppMajor:s AppMinor:s AppProductName:s AppRevision:s AppTitle:s " ] ||
  fail "introspected properties: $order"
echo "$xml" | grep -q 'org.freedesktop.DBus.Properties' || fail "no Properties interface"
all="$(busctl --user call "$name" /Application org.freedesktop.DBus.Properties GetAll s "$iface" | grep -o '"App[A-Za-z]*"' | tr -d '"' | tr '\n' ' ')"
[ "$all" = "$(echo $props) " ] || fail "GetAll order: $all"
# A property name of 100 kB: refused with the object's own short error, the name not repeated.
big="$(head -c 100000 /dev/zero | tr '\0' W)"
refused="$(busctl --user call "$name" /Application org.freedesktop.DBus.Properties Get ss "$iface" "$big" 2>&1)"
echo "$refused" | grep -q "longer than any this object knows" || fail "an oversized request: ${refused:0:200}"
[ "${#refused}" -lt 1000 ] || fail "the oversized name came back (${#refused} bytes)"
[ "$(busctl --user get-property "$name" /Application "$iface" AppProcessId)" = "i $one" ] ||
  fail "the game no longer answers after an oversized request"

# A second game, from its own folder, publishes under its instance name.
start "$1/two"; two=$pid
wait_name "$name.instance$two"
[ "$(busctl --user get-property "$name.instance$two" /Application "$iface" AppProcessId)" = "i $two" ] ||
  fail "the second game's AppProcessId"
[ "$(busctl --user get-property "$name" /Application "$iface" AppProcessId)" = "i $one" ] ||
  fail "the first game should keep the name"
finish "$two"
finish "$one"
echo "read: ok"
RUN
timeout 300 dbus-run-session -- bash "$work/read.sh" "$work" || { cat "$work"/one/game.log "$work"/two/game.log; exit 1; }

# The bus going away: the game runs on and still ends in order.
cat >"$work/gone.sh" <<'RUN'
source "$1/lib.sh"
read -r address bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
export DBUS_SESSION_BUS_ADDRESS="$address"
start "$1/one"; one=$pid
wait_name "$name"
kill -KILL "$bus"
sleep 2
kill -0 "$one" 2>/dev/null || fail "the game ended with the bus"
finish "$one"
echo "bus gone: ok"
RUN
timeout 300 bash "$work/gone.sh" "$work" || { cat "$work"/one/game.log; exit 1; }

# A bus daemon that takes connections but never answers (stopped) when the game starts, on an X
# server: the window comes up, and SIGTERM still ends the game in order.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  source "$(dirname "$(readlink -f "$0")")/lib/xserver.sh"
  cat >"$work/stopped.sh" <<'RUN'
source "$1/lib.sh"
export SDL_VIDEODRIVER=x11
read -r address bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
kill -STOP "$bus"
export DBUS_SESSION_BUS_ADDRESS="$address"
start "$1/one"; one=$pid
timeout 60 xdotool search --sync --onlyvisible --name '^The Quillmere$' >/dev/null ||
  { kill -KILL "$one" "$bus"; fail "no window while the bus daemon is stopped"; }
finish "$one"
kill -KILL "$bus"
echo "stopped bus: ok"
RUN
  in_xvfb -screen 0 1024x768x24 -noreset -- timeout 300 bash "$work/stopped.sh" "$work" ||
    { cat "$work"/one/game.log; exit 1; }
fi

# No bus at all, or one that cannot be reached: the game starts, runs and ends as ever, silently.
cat >"$work/none.sh" <<'RUN'
source "$1/lib.sh"
start "$1/one"; one=$pid
sleep 3
kill -0 "$one" 2>/dev/null || { cat "$1/one/game.log"; fail "the game did not run without a bus"; }
finish "$one"
[ ! -s "$1/one/game.log" ] || { cat "$1/one/game.log"; fail "the game said something without a bus"; }
echo "no bus ($DBUS_SESSION_BUS_ADDRESS): ok"
RUN
timeout 120 env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/none" bash "$work/none.sh" "$work" || exit 1
timeout 120 env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" bash "$work/none.sh" "$work" || exit 1
echo PASS
