#!/bin/sh
# Runs one fuzz target over its committed seeds and then for a few seconds more. New inputs go to
# a scratch folder, never into the seeds; a crash's reproducer is left in WORKDIR. Exit 0 only if
# nothing was found. Further arguments go to the target.
# Usage: sh smoke.sh TARGET SEEDS WORKDIR SECONDS [libFuzzer flags...]
set -eu
target=$1 seeds=$2 work=$3 seconds=$4
shift 4
[ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ] || { echo "no seeds in $seeds"; exit 1; }
rm -rf "$work"
mkdir -p "$work/new"
exec "$target" -max_total_time="$seconds" -timeout=30 -error_exitcode=1 -timeout_exitcode=1 \
  -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work/new" "$seeds"
