# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Sourced by Tools/tidy.sh and Tools/function-sizes.sh: sets `here` (the tree), `build` (the
# release build, GROLT_TIDY_BUILD to use another) and `jobs`; `use_clang_tool NAME` sets `tool`
# to NAME-14 or NAME and ends the script with status 2 when it or the build's
# compile_commands.json is missing.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GROLT_TIDY_BUILD:-$here/build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

use_clang_tool() {
    script=$(basename "$0")
    tool=$(command -v "$1-14" || command -v "$1" || true)
    if [ -z "$tool" ]; then
        echo "$script: $1 not found (Debian: apt-get install clang-tidy)" >&2
        exit 2
    fi
    if [ ! -f "$build/compile_commands.json" ]; then
        echo "$script: no $build/compile_commands.json; run cmake --preset release first" >&2
        exit 2
    fi
}
