#!/bin/sh
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Runs clang-tidy (the checks in .clang-tidy) over the tree's own sources, with the release build's
# compile_commands.json (the presets write it): cmake --preset release first. Takes a minute and a
# half on 6 cores, so it is a script to run by hand, not a CI step. Extra arguments go to
# run-clang-tidy, for example a regex of files: Tools/tidy.sh 'Source/'
set -eu
. "$(dirname "$0")/clang-tools.sh"
use_clang_tool run-clang-tidy
tidy=$tool
if [ $# -eq 0 ]; then set -- "$here/(Source|Platform|Host|LV2|Tests|Tools|Bench)/"; fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$tidy" -p "$build" -j "$jobs" -quiet "$@" >"$log" 2>&1 || true
if grep -E '(warning|error): ' "$log" | sort -u | grep .; then
    exit 1
fi
echo "tidy.sh: clean"
