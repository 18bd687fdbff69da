#!/usr/bin/env bash
# The sounds and screens under data/ are generated: running the generators again must give the
# committed bytes, so a generator changed without its output (or the reverse) is caught.
# Called as: bash generators_reproduce.sh <source dir>; 77 = skipped.
set -uo pipefail
src="$1"
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$src/tools/make_sounds.py" "$out" || { echo "FAIL: make_sounds.py"; exit 1; }
python3 "$src/tools/make_screens.py" "$out" || { echo "FAIL: make_screens.py"; exit 1; }
status=0
for folder in sounds Textures/Screen; do
  # Both ways round: nothing missing from data/, nothing in data/ the generator no longer makes.
  diff -r -q "$out/$folder" "$src/data/$folder" || status=1
done
[ "$status" = 0 ] && echo "PASS" || echo "FAIL: run tools/make_sounds.py and tools/make_screens.py and commit data/"
exit "$status"
