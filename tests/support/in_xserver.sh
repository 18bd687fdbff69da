#!/usr/bin/env bash
# Runs a test program under an X server of its own: in_xserver.sh PROGRAM [ARGS...]. The server
# does not reset when its last client leaves, so one test's closed connection never makes the
# next one's connect fail.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/xserver.sh"
in_xvfb -screen 0 1024x768x24 -noreset -- "$@"
