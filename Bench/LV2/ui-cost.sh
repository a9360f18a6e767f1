#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# ui-cost.sh - what the LV2 UI costs: the CPU of its idle calls with the editor open and idle
# (the host's rate, 30 Hz as jalv and suil call it, and 60 Hz), at 1x and 2x, and the plug-in's
# own CPU per second of audio with no UI and with the UI open in the same process. The X
# server's share (copying the changed pixels) is given apart. Not a test: figures only.
#
# usage: bash Bench/LV2/ui-cost.sh [BUILD_DIR] [--seconds S]
#   BUILD_DIR   a build folder with bin/lv2-ui-host and lv2/grolt-s.lv2 (default: build)
#   --seconds   audio per run (default 10)
set -euo pipefail

BUILD=build
SECONDS_LEN=10
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) SECONDS_LEN=$2; shift ;;
  -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
  *) BUILD=$1 ;;
  esac
  shift
done
HOST=$BUILD/bin/lv2-ui-host
BUNDLE=$BUILD/lv2/grolt-s.lv2
[ -x "$HOST" ] || { echo "no $HOST (build the lv2_ui_host target)" >&2; exit 1; }
[ -f "$BUNDLE/grolt-s-ui.so" ] || { echo "no $BUNDLE/grolt-s-ui.so (build grolt_lv2_bundle)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "needs Xvfb (Debian package xvfb)" >&2; exit 1; }

OUT=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 3>"$OUT/display" >"$OUT/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; wait $XVFB 2>/dev/null; rm -rf "$OUT"' EXIT
for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$OUT/display")"

# User and system time of a process in seconds, from /proc.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores"
for scale in 1 2; do
  for rate in 30 60; do
    before=$(cpu_of $XVFB)
    echo "--- ${scale}x, idle calls at $rate Hz, $SECONDS_LEN s"
    "$HOST" idle --bundle "$BUNDLE" --seconds "$SECONDS_LEN" --rate "$rate" --scale "$scale" | sed 's/^/    /'
    after=$(cpu_of $XVFB)
    awk -v b="$before" -v a="$after" -v s="$SECONDS_LEN" \
      'BEGIN { printf "    X server: %.2f s CPU (%.2f %% of one core)\n", a - b, 100 * (a - b) / s }'
  done
done
