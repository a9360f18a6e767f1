#!/bin/sh
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Runs clang-tidy (the checks in .clang-tidy) over the tree's own sources, with the release build's
# compile_commands.json (the presets write it): cmake --preset release first. Takes a minute and a
# half on 6 cores, so it is a script to run by hand, not a CI step. Extra arguments go to
# run-clang-tidy, for example a regex of files: Tools/tidy.sh 'Source/'
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GROLT_TIDY_BUILD:-$here/build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "tidy.sh: run-clang-tidy not found (Debian: apt-get install clang-tidy)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy.sh: no $build/compile_commands.json; run cmake --preset release first" >&2
    exit 2
fi
if [ $# -eq 0 ]; then set -- "$here/(Source|Platform|Host|LV2|Tests|Tools|Bench)/"; fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$tidy" -p "$build" -j "$jobs" -quiet "$@" >"$log" 2>&1 || true
if grep -E '(warning|error): ' "$log" | sort -u | grep .; then
    exit 1
fi
echo "tidy.sh: clean"
