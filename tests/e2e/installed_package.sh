#!/usr/bin/env bash
# The game as its Debian package installs it: the package made from this build, unpacked into a
# read-only root and run from there by ordinary users with fresh homes and no XDG variables. The
# first start makes the user's own database; the switches work on it; a flat game played to its
# close stores its time there; what both games open comes with the package's dependencies and
# their windows carry the desktop entry's class; a second user starts with a record of their own.
# The documents are shipped; the package and its desktop files pass Debian's validators.
# Called as: bash installed_package.sh <program folder> <source dir>; 77 = skipped.
set -uo pipefail
prog="$1"
src="$2"
build="$(cd "$prog/.." && pwd)"
lib="$(dirname "$(readlink -f "$0")")/lib"
for tool in cpack dpkg-deb setpriv Xvfb xdotool xprop python3 lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to run the game as other users"; exit 77; }
[ -x "$prog/quillmere" ] || { echo "no program in $prog" >&2; exit 1; }

work="$(mktemp -d)"
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL: no package could be made" >&2; exit 1; }
deb="$(ls "$work"/pkg/quillmere_*_amd64.deb)"
root="$work/root"
dpkg-deb -x "$deb" "$root"
chmod -R a-w "$root"
game="$root/usr/games/quillmere"

# Two players, each a uid of their own with an empty home.
for who in 40001 40002; do
  mkdir "$work/home$who"
  chown "$who:$who" "$work/home$who"
done
# Runs the installed game as player $1 in their home, with a clean environment: no XDG variables.
as_player() {
  local who="$1"
  shift
  (cd / && env -i PATH=/usr/bin:/bin HOME="$work/home$who" ${DISPLAY:+DISPLAY=$DISPLAY} \
    SDL_AUDIODRIVER=dummy BROWSER=true ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    setpriv --reuid="$who" --regid="$who" --clear-groups "$game" "$@")
}
data_of() { echo "$work/home$1/.local/share/quillmere"; }
times_of() {
  python3 -c "import sqlite3,sys; print(*sqlite3.connect(sys.argv[1]).execute('SELECT Score1, Score2, Score3 FROM Settings WHERE ID=1').fetchone())" "$(data_of "$1")/Quillmere.mdb"
}

# 1. The first start of a switch makes the player's folder, private, and their database.
as_player 40001 setupbackup </dev/null >"$work/backup.log" 2>&1 || fail "setupbackup: $(cat "$work/backup.log")"
data="$(data_of 40001)"
[ -f "$data/Quillmere.mdb" ] || fail "no database made in $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data is not private: $(stat -c %a "$data")"
[ "$(stat -c %a "$work/home40001/.local")" = 700 ] || fail "the new .local is not private"
head -c 200 "$data/backup.ini" 2>/dev/null | grep -q "^UPDATE Settings SET MouseSensitivity=3, ScreenWidth=1024, ScreenHeight=768, RenderDevice='OpenGL'" ||
  fail "backup.ini does not hold the default record: $(head -c 200 "$data/backup.ini" 2>/dev/null)"

# 2. The other switches work on that folder and leave nothing behind.
as_player 40001 setuprestore </dev/null >"$work/restore.log" 2>&1 || fail "setuprestore: $(cat "$work/restore.log")"
[ ! -e "$data/backup.ini" ] || fail "setuprestore kept backup.ini"
as_player 40001 setupreset </dev/null >"$work/reset.log" 2>&1 || fail "setupreset: $(cat "$work/reset.log")"
as_player 40001 submitscore </dev/null >"$work/submit.log" 2>&1 || fail "submitscore: $(cat "$work/submit.log")"
[ ! -e "$data/temp.htm" ] || fail "submitscore left temp.htm"

# 3. A flat game played to its close stores the warp run's time in the player's database.
# -ac: the players are other users, without the server's cookie.
source "$lib/xserver.sh"
start_xvfb -screen 0 1024x768x24 -noreset -ac || { echo "no X server" >&2; exit 1; }
xpid=$XVFB_PID
as_player 40001 >"$work/flat.log" 2>&1 &
pid=$!
wid="$(timeout 60 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
if [ -n "$wid" ]; then
  sleep 0.5
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool keydown 1; sleep 0.15; xdotool keyup 1
  sleep 2.2
  xdotool keydown Escape; sleep 0.15; xdotool keyup Escape
else
  fail "no flat game window: $(cat "$work/flat.log")"
  kill "$pid"
fi
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { fail "the flat game did not end"; kill -KILL "$pid"; }
wait "$pid" || fail "the flat game ended with status $?: $(cat "$work/flat.log")"
read -r s1 s2 s3 <<<"$(times_of 40001)"
[ "${s1:-0}" -ge 1 ] && [ "$s1" -le 4 ] && [ "$s2" = 0 ] || fail "the warp time was not stored: $s1 $s2 $s3"

# 4. What the package declares: everything both games open at run time (libraries, the GL and EGL
# libraries SDL and epoxy load by name, the fonts) comes with the package's dependencies; the
# desktop entry starts the installed program by its full path, and its StartupWMClass is the
# class the game's windows carry.
entry="$root/usr/share/applications/net.quillmere.Quillmere.desktop"
exec_path="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | sort -u)"
[ "$exec_path" = /usr/games/quillmere ] || fail "the entry's Exec does not name /usr/games/quillmere: $exec_path"
[ -x "$root$exec_path" ] || fail "the entry's Exec names no program in the package: $exec_path"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ "$wm_class" = net.quillmere.Quillmere ] || fail "the entry's StartupWMClass is '$wm_class'"
# The class of a window, from its WM_CLASS (instance, class).
class_of() { xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/.*", "\(.*\)"$/\1/p'; }
# The player's runs under strace, which records every file the game opens (leak checking does
# not work under a tracer).
trace_of() { echo "$work/home40001/$1.trace"; }
traced() {
  local name="$1"
  shift
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" game="$(command -v strace)" \
    as_player 40001 -f -z -qq --seccomp-bpf -e trace=open,openat -e signal=none -o "$(trace_of "$name")" \
    "$root/usr/games/quillmere" "$@"
}
if command -v strace >/dev/null; then
  traced flat >"$work/flat-traced.log" 2>&1 &
  tracer=$!
  wid="$(timeout 60 xdotool search --sync --onlyvisible --name '^The Quillmere$' | head -1)"
  if [ -n "$wid" ]; then
    [ "$(class_of "$wid")" = "$wm_class" ] ||
      fail "the flat window's class is '$(class_of "$wid")', the entry's StartupWMClass '$wm_class'"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool keydown Escape; sleep 0.15; xdotool keyup Escape
  else
    fail "no traced flat game window: $(cat "$work/flat-traced.log")"
  fi
  for _ in $(seq 300); do kill -0 "$tracer" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$tracer" 2>/dev/null && { fail "the traced flat game did not end"; kill -KILL "$tracer"; }
  wait "$tracer" || fail "the traced flat game ended with status $?: $(cat "$work/flat-traced.log")"

  # The 3D game, its warning answered by the shared 3D helpers, which start ./quillmere.
  mkdir "$work/drive"
  cp "$lib/screen.py" "$work/drive/"
  cat >"$work/drive/quillmere" <<DRIVE
#!/usr/bin/env bash
$(declare -f as_player traced trace_of)
work="$work" root="$root"
traced threed "\$@"
DRIVE
  chmod +x "$work/drive/quillmere"
  (
    cd "$work/drive" || exit 1
    source "$lib/threed.sh"
    start_and_answer Return
    find_game || fail "no 3D game window"
    [ "$(class_of "$game")" = "$wm_class" ] ||
      fail "the 3D window's class is '$(class_of "$game")', the entry's StartupWMClass '$wm_class'"
    # Once the menu shows over the world, everything it draws with has been opened.
    HOLD=0.4
    hold_until Escape menu_shown 60 || fail "the 3D game shows no menu"
    kill -TERM "$(xdotool getwindowpid "$game")"
    wait_end
    [ "$status" = 0 ] || fail "the traced 3D game ended with status $status"
  ) || fail "the traced 3D game"
  python3 "$lib/package_needs.py" "$deb" "$(trace_of flat)" "$(trace_of threed)" \
    >"$work/needs.log" 2>&1 || fail "the game opens files of packages it does not declare:
$(cat "$work/needs.log")"
else
  echo "strace is not installed: what the game opens is not checked against the package"
fi
unset DISPLAY

# 5. A second player starts with a record of their own.
as_player 40002 setupbackup </dev/null >"$work/second.log" 2>&1 || fail "second player: $(cat "$work/second.log")"
[ "$(times_of 40002)" = "0 0 0" ] || fail "the second player's record is not fresh: $(times_of 40002)"
[ "$(times_of 40001)" = "$s1 $s2 $s3" ] || fail "the first player's record changed"

# 6. The documents: the README and the notes on the score server at scale, as they are here.
for doc in README.md docs/scores-at-scale.md; do
  shipped="$root/usr/share/doc/quillmere/$(basename "$doc").gz"
  zcat "$shipped" 2>/dev/null | cmp -s - "$src/$doc" || fail "$shipped is not $doc"
done

# 7. Debian's validators: no lintian error, a valid desktop entry, metainfo and manual page.
for package in "$work"/pkg/*.deb; do
  lintian --fail-on error "$package" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors in $package"; }
done
# The score server's package, when the build has the server: its unit, options and page.
if scores="$(ls "$work"/pkg/quillmere-scores_*_amd64.deb 2>/dev/null)"; then
  dpkg-deb -x "$scores" "$work/scores"
  for f in usr/sbin/quillmere-scores lib/systemd/system/quillmere-scores.service etc/default/quillmere-scores \
    usr/share/man/man8/quillmere-scores.8.gz; do
    [ -e "$work/scores/$f" ] || [ -e "$work/scores/usr/$f" ] || fail "the score server's package lacks $f"
  done
  grep -q '^DynamicUser=yes' "$work"/scores/*/lib/systemd/system/quillmere-scores.service "$work"/scores/lib/systemd/system/quillmere-scores.service 2>/dev/null ||
    fail "the score server's unit does not run under a dynamic user"
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work"/scores/usr/share/man/man8/quillmere-scores.8.gz 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "quillmere-scores.8: $out"
fi
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }
for page in "$root"/usr/share/man/man*/*.gz; do
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "$page: $out"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "installed package: all passed"
