#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# profile-chain.sh - instructions and cycles per sample of the real-time chain, figures that hold on a
# noisy machine, for the mono and stereo chains at the default and the loud settings (LoudSettings in ChainInstance.h).
#
#   instructions per sample  callgrind (exact and repeatable); valgrind runs the widest variant it
#                            emulates, so the table names the variant it counted
#   cycles per sample        perf stat where the hardware counters work; otherwise the best of several
#                            timed passes times the clock measured by a chain of dependent additions
#   ns per sample            the same best pass
#   block p5 / p50           fifth percentile and median of single 256-frame blocks, ns per sample: most
#                            blocks run untouched by the machine's other work, so p5 holds when passes don't
#
# usage: bash Bench/Chain/profile-chain.sh [BUILD_DIR] [--seconds S] [--annotate] [--stages] [--signal FILE]
#   BUILD_DIR   a build folder with bin/chain_profile (default: build)
#   --seconds   length of the signal at 48 kHz (default 2)
#   --signal    raw interleaved stereo float music (gen-signals.c, as peer-compare.sh runs) instead of
#               chain_profile's built-in test signal
#   --annotate  also print callgrind_annotate's per-line profile of the mono default case
#   --stages    instead of the table: instructions per call by stage, mono and stereo at 32 and 1024
#               frames, in the variant valgrind runs, each instruction counted to the innermost stage
#               it was inlined from. Needs line numbers: a build configured with -DCMAKE_CXX_FLAGS=-g
#               (the same instructions, checked by comparing the disassembly)
set -euo pipefail

BUILD=build
SECONDS_LEN=2
ANNOTATE=0
STAGES=0
SIGNAL=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) SECONDS_LEN=$2; shift ;;
    --annotate) ANNOTATE=1 ;;
    --stages) STAGES=1 ;;
    --signal) SIGNAL=(--signal "$2"); shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) BUILD=$1 ;;
    esac
    shift
done
PROFILE=$BUILD/bin/chain_profile
[ -x "$PROFILE" ] || { echo "no $PROFILE (build the chain_profile target)" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

counters=0
if command -v perf >/dev/null && perf stat -x, -e instructions true 2>&1 | grep -q '^[0-9]'; then counters=1; fi

field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

# Callgrind counts inside the kernels only: each variant's mono and stereo block (a toggle per
# function, so none of these may call another; the dispatch around them is not counted).
COLLECT=(--toggle-collect='DemoGain_ProcessMono*' --toggle-collect='DemoGain_ProcessStereo*'
    --toggle-collect='DemoGain_ProcessReference*')

# stage_table CALLGRIND_OUT CALLS: the counted instructions by the innermost stage each was inlined from
# (the stage functions of the fast chain; what no stage holds is the block function's own: its loops,
# addresses and the dispatch of the short-block path), per call.
stage_table() {
    local cg=$1 calls=$2
    # Cost lines are "address line Ir", the address absolute (0x...), relative (+n, -n) or the same (*);
    # the line after calls= is the callee's inclusive cost, not this function's own.
    awk 'function hex(h,    i, v) {v = 0; for (i = 3; i <= length(h); ++i) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v}
         /^calls=/ {skip = 1; next}
         /^(0x|[+*-])/ {
             a = $1
             if (a ~ /^0x/) addr = hex(a); else if (a ~ /^[+-]/) addr += a + 0
             if (skip) {skip = 0; next}
             if (NF >= 3) cost[addr] += $3
         }
         END {for (k in cost) printf "0x%x %d\n", k, cost[k]}' "$cg" | sort > "$OUT/costs"
    cut -d' ' -f1 "$OUT/costs" | xargs addr2line -a -i -f -C -e "$PROFILE" > "$OUT/inlined"
    awk -v calls="$calls" -v stages="$STAGE_NAMES" '
        BEGIN {n = split(stages, s, " "); for (i = 1; i <= n; ++i) is[s[i]] = 1}
        FNR == NR {cost[$1] = $2; next}
        function hex(h,    i, v) {v = 0; for (i = 3; i <= length(h); ++i) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v}
        /^0x/ {at = sprintf("0x%x", hex($1)); owner[at] = "the block function itself"; found = 0; fn = 1; next}
        fn && !found {
            if (match($0, /DemoGain_[A-Za-z0-9]+/)) {
                name = substr($0, RSTART + 9, RLENGTH - 9)
                if (name in is) {owner[at] = name; found = 1}
            }
        }
        {fn = !fn}
        END {
            for (a in cost) {by[owner[a]] += cost[a]; total += cost[a]}
            for (k in by) printf "| %s | %.0f | %.1f %% |\n", k, by[k] / calls, 100 * by[k] / total
            printf "| whole block | %.0f | 100 %% |\n", total / calls
        }' "$OUT/costs" "$OUT/inlined" | sort -t'|' -k3,3 -g -r | awk '/whole block/ {w = $0; next} {print} END {print w}'
}
STAGE_NAMES="InputVector LoadInput MendFirstFrames StoreOutput LoadPipe UnloadPipe FinishFastBlock InputTerms
DetectorLevels ClipperInputs Shaper MixOutput DetectorFilters Envelopes ClipperGain DCBlocker Followers OutputFront
OutputBack"
if [ "$STAGES" = 1 ]; then
    readelf -S "$PROFILE" | grep -q debug_line ||
        { echo "$PROFILE has no line numbers (configure a build with -DCMAKE_CXX_FLAGS=-g)" >&2; exit 1; }
    for channels in 2 1; do
        for block in 1024 32; do
            args=(--channels "$channels" --block "$block" --seconds "$SECONDS_LEN" "${SIGNAL[@]}")
            line=$(valgrind --tool=callgrind --dump-instr=yes "${COLLECT[@]}" --callgrind-out-file="$OUT/cg" \
                "$PROFILE" "${args[@]}" 2>/dev/null)
            frames=$(($(echo "$line" | field channel_samples) / channels))
            echo
            echo "$([ "$channels" = 1 ] && echo mono || echo stereo), $block frames a call, default settings," \
                "variant $(echo "$line" | field variant), instructions per call ($(awk -v f="$frames" -v b="$block" 'BEGIN {printf "%.1f", f / b}') calls):"
            echo
            printf '| stage | instructions per call | share |\n|---|---|---|\n'
            stage_table "$OUT/cg" "$(awk -v f="$frames" -v b="$block" 'BEGIN {print f / b}')"
        done
    done
    exit 0
fi

printf '| chain | settings | variant | ns/sample | block p5 | block p50 | cycles/sample | source of cycles | instructions/sample (callgrind) | callgrind variant |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for channels in 1 2; do
    for loud in 0 1; do
        loudflag=(); [ "$loud" = 1 ] && loudflag=(--loud)
        for variant in reference auto; do
            args=(--variant "$variant" --channels "$channels" "${loudflag[@]}" --seconds "$SECONDS_LEN" "${SIGNAL[@]}")
            line=$("$PROFILE" "${args[@]}" --repeats 5 --clock)
            ns=$(echo "$line" | field ns_per_sample)
            p5=$(echo "$line" | field block_p5_ns)
            p50=$(echo "$line" | field block_p50_ns)
            name=$(echo "$line" | field variant)
            samples=$(echo "$line" | field channel_samples)
            if [ "$counters" = 1 ]; then
                cyc=$(perf stat -x, -e cycles "$PROFILE" "${args[@]}" 2>&1 >/dev/null | awk -F, '/cycles/ {print $1}')
                cycles=$(awk -v c="$cyc" -v s="$samples" 'BEGIN {printf "%.1f", c / s}')
                source="perf stat (whole run)"
            else
                cycles=$(echo "$line" | field cycles_per_sample)
                source="time x $(echo "$line" | field clock_ghz) GHz"
            fi
            cg=$OUT/cg.$channels.$loud.$variant
            cgline=$(valgrind --tool=callgrind "${COLLECT[@]}" --callgrind-out-file="$cg" \
                "$PROFILE" "${args[@]}" 2>/dev/null)
            ir=$(callgrind_annotate "$cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
            irs=$(awk -v i="$ir" -v s="$samples" 'BEGIN {printf "%.1f", i / s}')
            printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$([ "$channels" = 1 ] && echo mono || echo stereo)" \
                "$([ "$loud" = 1 ] && echo loud || echo default)" "$name" "$ns" "$p5" "$p50" "$cycles" "$source" "$irs" \
                "$(echo "$cgline" | field variant)"
        done
    done
done
echo
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')," \
    "hardware counters: $([ "$counters" = 1 ] && echo yes || echo 'not available (perf stat: <not supported>)')"

if [ "$ANNOTATE" = 1 ]; then
    echo
    echo "callgrind_annotate, mono default, the variant valgrind runs:"
    valgrind --tool=callgrind "${COLLECT[@]}" --callgrind-out-file="$OUT/annotate" \
        "$PROFILE" --channels 1 --seconds "$SECONDS_LEN" >/dev/null 2>&1
    callgrind_annotate --auto=yes "$OUT/annotate" 2>/dev/null | head -n 200
fi
