#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# cli-bench.sh - grolt render's wall time on a long stereo 24-bit WAV and on its FLAC, beside the
# tools an engineer would otherwise reach for, all in one sitting: sox copying the file and sox
# compand, ffmpeg's acompressor, and x42 darc through lv2file. Each command runs on every core and
# pinned to two (taskset -c 0,1, or the cores --pin names). The figures are medians of N runs after
# one warm-up; the commands take turns, so a noisy neighbour spreads over all of them.
#
# The targets it checks, for each input and each core count:
#   grolt <= 0.8 x sox compand          grolt <= darc through lv2file
#   grolt <= 1.5 x (sox copy + the plug-in's own time, from grolt's summary)
# and grolt's largest memory on the whole file against a tenth of it (flat with the length).
#
# usage: bash Bench/Cli/cli-bench.sh [--build DIR] [--baseline DIR] [--minutes M] [--runs N] [--pin CPUS]
#                                    [--install]
#   --build DIR   our build folder with bin/grolt and bin/lv2-signal (default: build)
#   --baseline DIR  another build of grolt (say the tree before a change): its rows run in turn
#                 with the others, so a before and after come from one sitting
#   --minutes M   length of the test file (default 10)
#   --runs N      counted runs per command (default 3)
#   --pin CPUS    the two cores of the pinned runs, as taskset takes them (default 0,1; on a shared
#                 machine, two that mpstat shows idle)
#   --install     apt-get install sox, ffmpeg and x42-plugins first (root; for this measurement
#                 only, never part of CI); a tool that is missing is left out of the table
# Output: the table on stdout; the files and raw times in $CLI_BENCH_OUT (default: a temporary
# folder, removed at the end unless set).
set -euo pipefail

BUILD=build
BASELINE=
MINUTES=10
RUNS=3
PIN=0,1
INSTALL=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) BUILD=$2; shift ;;
    --baseline) BASELINE=$(cd "$2" && pwd); shift ;;
    --minutes) MINUTES=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --pin) PIN=$2; shift ;;
    --install) INSTALL=1 ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
BUILD=$(cd "$BUILD" && pwd)
GROLT=$BUILD/bin/grolt
SIGNAL=$BUILD/bin/lv2-signal
[ -x "$GROLT" ] && [ -x "$SIGNAL" ] || { echo "no $GROLT or $SIGNAL (build grolt and lv2-signal)" >&2; exit 1; }
if [ "$INSTALL" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sox libsox-fmt-all ffmpeg \
        x42-plugins >/dev/null
fi
if [ -n "${CLI_BENCH_OUT:-}" ]; then
    WORK=$CLI_BENCH_OUT
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
fi
# A folder kept from an earlier sitting keeps its files, not its times: the medians are this sitting's.
: >"$WORK/times"
DARC=$(lv2ls 2>/dev/null | grep -m1 'darc#stereo' || true)

# The test programme (drums, tones and silence, lv2-signal's), as 24-bit WAV and FLAC.
FRAMES=$((MINUTES * 60 * 48000))
echo "making a ${MINUTES}-minute stereo 24-bit file..." >&2
"$SIGNAL" "$WORK/signal.wav" 2 48000 "$FRAMES" >/dev/null
"$GROLT" render -q "$WORK/signal.wav" "$WORK/in.wav" --set Bypass=on --format pcm24 --no-progress
"$GROLT" render -q "$WORK/in.wav" "$WORK/in.flac" --set Bypass=on --no-progress
rm -f "$WORK/signal.wav"
"$SIGNAL" "$WORK/tenth.wav" 2 48000 $((FRAMES / 10)) >/dev/null

# name|command (with IN and OUT for the files); a command whose tool is missing is left out.
commands=()
add() { commands+=("$1|$2"); }
for ext in wav flac; do
    add "grolt $ext" "'$GROLT' render -q --no-progress IN.$ext OUT.$ext"
    # The tree before may not know -q.
    if [ -n "$BASELINE" ]; then
        add "grolt before $ext" "'$BASELINE/bin/grolt' render --no-progress IN.$ext OUT.$ext >/dev/null"
    fi
    if command -v sox >/dev/null; then
        add "sox copy $ext" "sox -V1 IN.$ext OUT.$ext"
        add "sox compand $ext" "sox -V1 IN.$ext OUT.$ext compand 0.01,0.2 6:-70,-60,-20 -5 -90 0.2"
    fi
    if command -v ffmpeg >/dev/null; then
        codec=$([ $ext = wav ] && echo pcm_s24le || echo flac)
        add "ffmpeg acompressor $ext" "ffmpeg -nostdin -loglevel error -y -i IN.$ext -af acompressor -c:a $codec OUT.$ext"
    fi
    if [ -n "$DARC" ] && command -v lv2file >/dev/null && [ $ext = wav ]; then
        add "darc lv2file $ext" "lv2file -i IN.$ext -o OUT.$ext '$DARC' >/dev/null"
    fi
done

run_once() { # CPUS COMMAND -> seconds
    local cpus=$1 command=${2//IN/$WORK/in} start end
    command=${command//OUT/$WORK/out}
    [ "$cpus" = all ] || command="taskset -c $cpus $command"
    start=$(date +%s.%N)
    eval "$command"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A seconds
for cpus in all $PIN; do
    for entry in "${commands[@]}"; do run_once "$cpus" "${entry#*|}" >/dev/null; done # warm-up
    for ((r = 0; r < RUNS; ++r)); do
        for entry in "${commands[@]}"; do
            echo "${entry%%|*}|$cpus|$(run_once "$cpus" "${entry#*|}")" >>"$WORK/times"
        done
    done
    for entry in "${commands[@]}"; do
        name=${entry%%|*}
        seconds["$name|$cpus"]=$(grep -F "$name|$cpus|" "$WORK/times" | cut -d'|' -f3 | median)
    done
done

# The plug-in's own time, from grolt's summary of the same file.
plugin_seconds() { # EXT
    "$GROLT" render --json --no-progress "$WORK/in.$1" "$WORK/out.$1" |
        awk -F': ' '/"seconds"/ { s = $2 + 0 } /"pluginSpeed"/ { p = $2 + 0 } END { printf "%.3f", s / p }'
}
maxrss() { /usr/bin/time -f %M "$GROLT" render -q --no-progress "$1" "$WORK/rss.wav" 2>&1 >/dev/null | tail -1; }

printf '%s\n' "grolt render, ${MINUTES} min stereo 24-bit at 48 kHz, median of $RUNS runs, wall seconds"
printf '%-26s %10s %10s\n' "command" "all cores" "cores $PIN"
for entry in "${commands[@]}"; do
    name=${entry%%|*}
    printf '%-26s %10.2f %10.2f\n' "$name" "${seconds[$name|all]}" "${seconds[$name|$PIN]}"
done
for ext in wav flac; do
    plugin=$(plugin_seconds $ext)
    printf '\n%s: the plug-in alone %.2f s\n' "$ext" "$plugin"
    for cpus in all $PIN; do
        g=${seconds["grolt $ext|$cpus"]}
        line="  $cpus cores:"
        if [ -n "${seconds["sox compand $ext|$cpus"]:-}" ]; then
            line+=$(printf ' grolt/compand %.2f (target 0.80);' "$(echo "$g / ${seconds["sox compand $ext|$cpus"]}" | bc -l)")
            line+=$(printf ' grolt/(copy+plug-in) %.2f (target 1.50);' \
                "$(echo "$g / (${seconds["sox copy $ext|$cpus"]} + $plugin)" | bc -l)")
        fi
        if [ -n "${seconds["darc lv2file $ext|$cpus"]:-}" ]; then
            line+=$(printf ' grolt/darc %.2f (target 1.00)' "$(echo "$g / ${seconds["darc lv2file $ext|$cpus"]}" | bc -l)")
        fi
        echo "$line"
    done
done
printf '\nlargest memory: %s kB on the whole file, %s kB on a tenth of it\n' "$(maxrss "$WORK/in.wav")" \
    "$(maxrss "$WORK/tenth.wav")"
