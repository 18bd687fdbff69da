# Sourced by the whole-program benchmarks. program_under_xvfb PROGRAM_DIR WxH TOOL...: checks
# that the tools are there, copies the program folder into a temporary folder and goes there, and
# starts an Xvfb of its own at WxH, exporting DISPLAY, and the window manager WINDOW_MANAGER names
# (none by default); all go when the script exits. Sets `work`.
program_under_xvfb() {
  local prog="$1" size="$2" tool disp=70
  shift 2
  for tool in Xvfb xdpyinfo "$@"; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 2; }
  done
  [ -x "$prog/quillmere" ] || { echo "no program in $prog"; exit 2; }
  work="$(mktemp -d)"
  xpid=""
  wmpid=""
  trap '[ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
  cp -r "$prog"/. "$work/"
  cd "$work" || exit 2
  # A display of our own: the first free number from 70 up.
  while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
  Xvfb ":$disp" -screen 0 "${size}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  export DISPLAY=":$disp"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  # WINDOW_MANAGER=command: a window manager on that display too (a desktop's case; without one,
  # SDL waits up to 100 ms at a full-screen request for a manager to act).
  if [ -n "${WINDOW_MANAGER:-}" ]; then
    $WINDOW_MANAGER >/dev/null 2>&1 &
    wmpid=$!
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
}
