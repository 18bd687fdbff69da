# An X server of the script's own. Xvfb picks a free display itself (-displayfd) and says which
# once it accepts connections, so scripts running side by side never race for a number and never
# poll for the server. Sourced; needs Xvfb.

# start_xvfb [Xvfb options...]: starts the server, exports DISPLAY, sets XVFB_PID. 1 when no
# server came up within 30 s.
start_xvfb() {
  local said number
  said="$(mktemp -u)"
  mkfifo "$said" || return 1
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$said" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 30 number <"$said"
  rm -f "$said"
  if [ -z "$number" ]; then
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$number"
}

# stop_xvfb: ends the server started above and waits for it.
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}

# in_xvfb <Xvfb options...> -- <command...>: runs the command under a server of its own and
# answers its status.
in_xvfb() {
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  start_xvfb "${options[@]}" || { echo "no X server came up" >&2; return 1; }
  local status=0
  "$@" || status=$?
  stop_xvfb
  return "$status"
}
