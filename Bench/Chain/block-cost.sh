#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# block-cost.sh - the chain's cost of one block of N frames, mono and stereo, for N from 1 to 4096,
# fitted as a fixed part per call plus a part per frame (least squares of relative errors).
#
#   instructions per call   callgrind, inside the kernel only (exact and repeatable; valgrind runs
#                           the widest variant it emulates, named in the table)
#   ns per call             the best of several timed passes over the signal (noisy on a busy
#                           machine; each block also pays one clock read, some 20 ns)
#
# usage: bash Bench/Chain/block-cost.sh [BUILD_DIR] [--seconds S] [--loud] [--sidechain] [--signal FILE]
#   BUILD_DIR   a build folder with bin/chain_profile (default: build)
#   --seconds   length of the signal at 48 kHz (default 1)
#   --loud      LoudSettings instead of the defaults
#   --signal    raw interleaved stereo float music (gen-signals.c, as peer-compare.sh runs) instead of
#               chain_profile's built-in test signal
#   --sidechain the detector keyed by a sidechain (other test material)
set -euo pipefail

BUILD=build
SECONDS_LEN=1
LOUD=()
SIGNAL=()
KEYED=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) SECONDS_LEN=$2; shift ;;
    --loud) LOUD=(--loud) ;;
    --signal) SIGNAL=(--signal "$2"); shift ;;
    --sidechain) KEYED=(--sidechain) ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) BUILD=$1 ;;
    esac
    shift
done
PROFILE=$BUILD/bin/chain_profile
[ -x "$PROFILE" ] || { echo "no $PROFILE (build the chain_profile target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "missing valgrind (Debian package valgrind)" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

BLOCKS=(1 2 4 8 16 32 64 128 256 1024 4096)
COLLECT=(--toggle-collect='DemoGain_ProcessMono*' --toggle-collect='DemoGain_ProcessStereo*'
    --toggle-collect='DemoGain_ProcessReference*')
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

# Least squares of y = fixed + perFrame * n over "n y" lines, each weighted by 1 / y^2 (relative
# errors: every block length counts alike, so the fixed part comes from the short blocks that show
# it): prints "fixed perFrame".
fit() {
    awk '{ w = 1 / ($2 * $2); sw += w; sx += w * $1; sy += w * $2; sxx += w * $1 * $1; sxy += w * $1 * $2 }
         END { b = (sw * sxy - sx * sy) / (sw * sxx - sx * sx); a = (sy - b * sx) / sw; printf "%.1f %.3f\n", a, b }'
}

for channels in 1 2; do
    : >"$OUT/ir.$channels"
    : >"$OUT/ns.$channels"
    printf '\n%s, %s settings%s\n\n' "$([ "$channels" = 1 ] && echo mono || echo stereo)" \
        "$([ ${#LOUD[@]} -gt 0 ] && echo loud || echo default)" "$([ ${#KEYED[@]} -gt 0 ] && echo ', keyed by a sidechain')"
    printf '| frames per call | instructions per call | instructions per frame | ns per call | ns per frame |\n'
    printf '|---|---|---|---|---|\n'
    for n in "${BLOCKS[@]}"; do
        args=(--variant auto --channels "$channels" --block "$n" --seconds "$SECONDS_LEN" "${LOUD[@]}" "${KEYED[@]}" "${SIGNAL[@]}")
        line=$("$PROFILE" "${args[@]}" --repeats 5)
        frames=$(($(echo "$line" | field channel_samples | cut -d. -f1) / channels))
        calls=$(((frames + n - 1) / n))
        ns=$(echo "$line" | field ns_per_sample)
        nsCall=$(awk -v s="$ns" -v c="$channels" -v n="$n" 'BEGIN {printf "%.1f", s * c * n}')
        cgline=$(valgrind --tool=callgrind "${COLLECT[@]}" --callgrind-out-file="$OUT/cg" "$PROFILE" "${args[@]}" 2>/dev/null)
        variant=$(echo "$cgline" | field variant)
        ir=$(callgrind_annotate "$OUT/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
        irCall=$(awk -v i="$ir" -v c="$calls" 'BEGIN {printf "%.1f", i / c}')
        echo "$n $irCall" >>"$OUT/ir.$channels"
        echo "$n $nsCall" >>"$OUT/ns.$channels"
        printf '| %s | %s | %s | %s | %s |\n' "$n" "$irCall" "$(awk -v i="$irCall" -v n="$n" 'BEGIN {printf "%.1f", i / n}')" \
            "$nsCall" "$(awk -v t="$nsCall" -v n="$n" 'BEGIN {printf "%.2f", t / n}')"
    done
    read -r irFixed irFrame < <(fit <"$OUT/ir.$channels")
    read -r nsFixed nsFrame < <(fit <"$OUT/ns.$channels")
    printf '\nfitted: %s instructions per call + %s per frame (callgrind, %s variant); %s ns per call + %s ns per frame (timed)\n' \
        "$irFixed" "$irFrame" "$variant" "$nsFixed" "$nsFrame"
done
echo
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%Y-%m-%d)"
