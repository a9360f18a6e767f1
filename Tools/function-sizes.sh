#!/bin/sh
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The longest functions of the given sources, longest first: lines (blank and comment lines
# included, as clang-tidy's readability-function-size counts them), file and function, for each
# function over GROLT_FUNCTION_LINES lines (40 unless set). Reads the release build's
# compile_commands.json: cmake --preset release first. By hand, like Tools/tidy.sh:
#   Tools/function-sizes.sh Tools/grolt/*.cpp
set -eu
. "$(dirname "$0")/clang-tools.sh"
use_clang_tool clang-tidy
tidy=$tool
threshold=${GROLT_FUNCTION_LINES:-40}
if [ $# -eq 0 ]; then
    echo "usage: Tools/function-sizes.sh FILE..." >&2
    exit 2
fi
config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: $threshold}]}"
# clang-tidy says "function 'NAME' exceeds recommended size/complexity thresholds" and, three
# notes later, "N lines including whitespace and comments (threshold T)".
printf '%s\n' "$@" |
    xargs -P "$jobs" -I{} "$tidy" -p "$build" --quiet -checks='-*,readability-function-size' \
        -config="$config" {} 2>/dev/null |
    awk -v here="$here/" '/exceeds recommended size/ {
             file = $1; sub(/:[0-9]+:[0-9]+:$/, "", file)
             if (index(file, here) == 1) file = substr(file, length(here) + 1)
             name = $0; sub(/.*function /, "", name); sub(/ exceeds.*/, "", name)
             next
         }
         /lines including whitespace and comments/ && name != "" {
             lines = $0; sub(/ lines including.*/, "", lines); sub(/.*note: /, "", lines)
             print lines, file, name
             name = ""
         }' |
    sort -rn
