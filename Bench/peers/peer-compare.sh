#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# peer-compare.sh - our LV2 build side by side with the packaged compressor plug-ins users would pick
# instead, through one offline block host (lv2blk.c, here) on the same 60 s, 48 kHz signals, mono and
# stereo, in one run.
#
# For each plug-in: CPU nanoseconds per sample per channel, net of the host's own cost (measured with a
# nearly free plug-in on the same layout: SWH amp for mono, SWH matrixStMS for stereo), and our ratio to
# it. Two figures per row, both medians of N runs after one warm-up (the runs go round the
# plug-ins in turn):
#   in-loop  CPU time of lv2blk's processing loop alone (CLOCK_PROCESS_CPUTIME_ID), the main figure
#   process  user+sys CPU of the whole process (start-up and file I/O included; GNU time)
# The machine is shared: differences below about 25 % between two rows mean little. Comparing rows of
# one run is what counts.
#
# usage: bash Bench/peers/peer-compare.sh [--build DIR] [--baseline DIR] [--runs N] [--passes P] [--block B]
#                                         [--cpu C] [--install]
#   --build DIR  our build folder holding lv2/grolt-s.lv2 (default: build)
#   --baseline DIR  another build of ours (a folder holding lv2/grolt-s.lv2, say the tree before a change):
#                its rows run in turn with the others, so a before and after come from one sitting
#   --runs N     counted runs per plug-in (default 5)
#   --passes P   passes over the 60 s file per run (default 10)
#   --block B    frames per run() call (default 256)
#   --cpu C      the processor every run is pinned to (default: the last one; 'none' pins nothing):
#                a run that moves between processors mid-way adds to the spread
#   --install    apt-get install the peer plug-ins and tools first (root; for this measurement only,
#                never part of CI)
# Output: the table on stdout; raw figures in $PEER_OUT (default: a temporary folder, kept if set).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=build
BASELINE=
RUNS=5
PIN_CPU=last
PASSES=10
BLOCK=256
INSTALL=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) BUILD=$2; shift ;;
    --baseline) BASELINE=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --passes) PASSES=$2; shift ;;
    --block) BLOCK=$2; shift ;;
    --cpu) PIN_CPU=$2; shift ;;
    --install) INSTALL=1 ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
BUILD=$(cd "$BUILD" && pwd)
BUNDLE_DIR=$BUILD/lv2
[ -d "$BUNDLE_DIR/grolt-s.lv2" ] || { echo "no $BUNDLE_DIR/grolt-s.lv2 (build the grolt_lv2_bundle target)" >&2; exit 1; }
BASELINE_DIR=
if [ -n "$BASELINE" ]; then
    BASELINE_DIR=$(cd "$BASELINE" && pwd)/lv2
    [ -d "$BASELINE_DIR/grolt-s.lv2" ] || { echo "no $BASELINE_DIR/grolt-s.lv2" >&2; exit 1; }
fi

if [ "$INSTALL" = 1 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        zam-plugins lsp-plugins-lv2 calf-plugins x42-plugins swh-lv2 ardour-lv2-plugins \
        liblilv-dev libsndfile1-dev lv2-dev sox pkg-config gcc time >/dev/null
fi
for t in sox cc pkg-config; do command -v "$t" >/dev/null || { echo "missing $t (run with --install)" >&2; exit 1; }; done
PIN=()
if [ "$PIN_CPU" != none ]; then
    command -v taskset >/dev/null || { echo "missing taskset (util-linux), or use --cpu none" >&2; exit 1; }
    [ "$PIN_CPU" = last ] && PIN_CPU=$(($(nproc) - 1))
    PIN=(taskset -c "$PIN_CPU")
fi

if [ -n "${PEER_OUT:-}" ]; then OUT=$PEER_OUT; mkdir -p "$OUT"; else OUT=$(mktemp -d); trap 'rm -rf "$OUT"' EXIT; fi
mkdir -p "$OUT/bin" "$OUT/signals" "$OUT/logs"
cc -O2 -Wall -Wextra -o "$OUT/bin/gen-signals" "$HERE/gen-signals.c" -lm
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -o "$OUT/bin/lv2blk" "$HERE/lv2blk.c" $(pkg-config --cflags --libs lilv-0 sndfile) -lm
for ch in 1 2; do
    "$OUT/bin/gen-signals" music "$ch" 60 48000 |
        sox -t raw -e floating-point -b 32 -r 48000 -c "$ch" - -e floating-point -b 32 "$OUT/signals/music$ch.wav"
done
# Both builds of ours declare the same URIs, so each row finds ours on a path of its own.
SYSTEM_LV2=${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}

# name | URI | channels | role | controls (SYM VAL ...); role: overhead (the host's cost), ours, baseline
# (ours from --baseline), peer (a compressor, the target's yardstick), limiter (listed for scale)
PLUGINS=$(cat <<'EOF'
SWH amp (host cost, mono)|http://plugin.org.uk/swh-plugins/amp|1|overhead|gain 0
SWH matrixStMS (host cost, stereo)|http://plugin.org.uk/swh-plugins/matrixStMS|2|overhead|
Grolt-S mono (ours)|@OURS@#mono|1|ours|
Grolt-S stereo (ours)|@OURS@#stereo|2|ours|
Grolt-S mono (baseline)|@OURS@#mono|1|baseline|
Grolt-S stereo (baseline)|@OURS@#stereo|2|baseline|
x42 dpl limiter mono|http://gareus.org/oss/lv2/dpl#mono|1|limiter|gain 6 threshold -3 release 0.05
x42 dpl limiter stereo|http://gareus.org/oss/lv2/dpl#stereo|2|limiter|gain 6 threshold -3 release 0.05
SWH SC4|http://plugin.org.uk/swh-plugins/sc4|2|peer|attack 10 release 100 threshold -30 ratio 4 knee 3 makeup_gain 0
x42 darc mono|http://gareus.org/oss/lv2/darc#mono|1|peer|threshold -30 Ratio 0.75 attack 0.01 release 0.1
x42 darc stereo|http://gareus.org/oss/lv2/darc#stereo|2|peer|threshold -30 Ratio 0.75 attack 0.01 release 0.1
Ardour a-comp|urn:ardour:a-comp|1|peer|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
Ardour a-comp stereo|urn:ardour:a-comp#stereo|2|peer|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
ZamComp|urn:zamaudio:ZamComp|1|peer|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
ZamCompX2|urn:zamaudio:ZamCompX2|2|peer|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidechain 0
LSP Compressor Mono|http://lsp-plug.in/plugins/lv2/compressor_mono|1|peer|al 0.0316 at 10 rt 100 cr 4
LSP Compressor Stereo|http://lsp-plug.in/plugins/lv2/compressor_stereo|2|peer|al 0.0316 at 10 rt 100 cr 4
Calf Mono Compressor|http://calf.sourceforge.net/plugins/MonoCompressor|1|peer|threshold 0.0316 ratio 4 attack 10 release 100
Calf Compressor|http://calf.sourceforge.net/plugins/Compressor|2|peer|threshold 0.0316 ratio 4 attack 10 release 100
EOF
)

# Our URI as the built bundle declares it (written once, in the build), never a copy here.
OURS=$(sed -n 's/^<\(.*\)#mono>.*/\1/p' "$BUNDLE_DIR/grolt-s.lv2/manifest.ttl" | head -n 1)
[ -n "$OURS" ] || { echo "no plug-in URI in $BUNDLE_DIR/grolt-s.lv2/manifest.ttl (build the LV2 bundle)" >&2; exit 1; }
PLUGINS=${PLUGINS//@OURS@/$OURS}

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# run_once TAG ROLE CHANNELS URI CONTROLS... : one run of lv2blk, its output appended to the tag's log and
# its user+sys CPU to the tag's time file; fails if the plug-in does not run.
run_once() {
    local tag=$1 role=$2 ch=$3 uri=$4; shift 4
    local cargs=()
    while [ $# -ge 2 ]; do cargs+=(-c "$1" "$2"); shift 2; done
    local path=$BUNDLE_DIR:$SYSTEM_LV2
    [ "$role" = baseline ] && path=$BASELINE_DIR:$SYSTEM_LV2
    LV2_PATH=$path /usr/bin/time -f '%U %S' -a -o "$OUT/logs/$tag.time" -- "${PIN[@]}" \
        "$OUT/bin/lv2blk" -b "$BLOCK" -r "$PASSES" -i "$OUT/signals/music$ch.wav" -o "$OUT/$tag.wav" \
        "${cargs[@]}" "$uri" >> "$OUT/logs/$tag.log" 2>&1
}

declare -A LOOP CPU CH ROLE URI CONTROLS TAG
ORDER=()
# One warm-up run each, which also drops what does not run here.
while IFS='|' read -r name uri ch role controls; do
    [ "$role" = baseline ] && [ -z "$BASELINE_DIR" ] && continue
    tag=$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')
    : > "$OUT/logs/$tag.log"; : > "$OUT/logs/$tag.time"
    # shellcheck disable=SC2086
    if ! run_once "$tag" "$role" "$ch" "$uri" $controls; then
        echo "skipped (did not run, see $OUT/logs/$tag.log): $name" >&2
        continue
    fi
    : > "$OUT/logs/$tag.time"
    CH[$name]=$ch; ROLE[$name]=$role; URI[$name]=$uri; CONTROLS[$name]=$controls; TAG[$name]=$tag
    ORDER+=("$name")
done <<< "$PLUGINS"
# The counted runs go round the plug-ins in turn, so that the machine's slow changes of load fall on every
# row alike instead of on the rows that happen to run while they last.
for run in $(seq "$RUNS"); do
    for name in "${ORDER[@]}"; do
        # shellcheck disable=SC2086
        run_once "${TAG[$name]}" "${ROLE[$name]}" "${CH[$name]}" "${URI[$name]}" ${CONTROLS[$name]} ||
            { echo "run $run of $name failed, see $OUT/logs/${TAG[$name]}.log" >&2; exit 1; }
    done
    echo "round $run of $RUNS done" >&2
done
for name in "${ORDER[@]}"; do
    tag=${TAG[$name]}
    LOOP[$name]=$(grep -o 'loop_ns_per_frame=[0-9.]*' "$OUT/logs/$tag.log" | tail -n +2 | cut -d= -f2 | median)
    CPU[$name]=$(awk '{print $1 + $2}' "$OUT/logs/$tag.time" | median)
    rm -f "$OUT/$tag.wav"
    echo "measured $name: in-loop ${LOOP[$name]} ns/frame, process ${CPU[$name]} s" >&2
done

frames=$((48000 * 60 * PASSES))
overhead_of() { [ "$1" = 1 ] && echo "SWH amp (host cost, mono)" || echo "SWH matrixStMS (host cost, stereo)"; }
net_loop() { local o; o=$(overhead_of "${CH[$1]}"); awk -v a="${LOOP[$1]}" -v b="${LOOP[$o]}" -v c="${CH[$1]}" 'BEGIN {printf "%.2f", (a - b) / c}'; }
net_cpu() { local o; o=$(overhead_of "${CH[$1]}"); awk -v a="${CPU[$1]}" -v b="${CPU[$o]}" -v c="${CH[$1]}" -v f="$frames" 'BEGIN {printf "%.2f", (a - b) * 1e9 / (f * c)}'; }

ours_of() { [ "$1" = 1 ] && echo "Grolt-S mono (ours)" || echo "Grolt-S stereo (ours)"; }
echo
echo "CPU ns per sample per channel, net of the host's cost; lv2blk, block $BLOCK, $PASSES passes of 60 s, median of $RUNS runs, $([ ${#PIN[@]} -gt 0 ] && echo "pinned to CPU $PIN_CPU" || echo "not pinned")"
echo
printf '| plug-in | ch | in-loop net | process net | ours / this (in-loop) | ours / this (process) |\n'
printf '|---|---|---|---|---|---|\n'
for name in "${ORDER[@]}"; do
    if [ "${ROLE[$name]}" = overhead ]; then
        printf '| %s | %s | (raw %.2f) | (raw %.2f s) | - | - |\n' "$name" "${CH[$name]}" "$(awk -v a="${LOOP[$name]}" -v c="${CH[$name]}" 'BEGIN {print a / c}')" "${CPU[$name]}"
        continue
    fi
    ours=$(ours_of "${CH[$name]}")
    rl=-; rc=-
    if { [ "${ROLE[$name]}" = peer ] || [ "${ROLE[$name]}" = limiter ]; } && [ -n "${LOOP[$ours]:-}" ]; then
        rl=$(awk -v a="$(net_loop "$ours")" -v b="$(net_loop "$name")" 'BEGIN {printf "%.2f", a / b}')
        rc=$(awk -v a="$(net_cpu "$ours")" -v b="$(net_cpu "$name")" 'BEGIN {printf "%.2f", a / b}')
    fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "${CH[$name]}" "$(net_loop "$name")" "$(net_cpu "$name")" "$rl" "$rc"
done

echo
for ch in 1 2; do
    ours=$(ours_of "$ch")
    [ -n "${LOOP[$ours]:-}" ] || continue
    cheapest=""; best=""
    for name in "${ORDER[@]}"; do
        [ "${ROLE[$name]}" = peer ] && [ "${CH[$name]}" = "$ch" ] || continue
        v=$(net_loop "$name")
        if [ -z "$best" ] || awk -v a="$v" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$v; cheapest=$name; fi
    done
    [ -n "$cheapest" ] || continue
    echo "$([ "$ch" = 1 ] && echo mono || echo stereo): ours $(net_loop "$ours") ns, cheapest compressor $cheapest $best ns," \
        "ratio $(awk -v a="$(net_loop "$ours")" -v b="$best" 'BEGIN {printf "%.2f", a / b}') (target: at most 0.8)"
    # The limiter does much less per sample; it stands for what is possible, not for a target.
    for name in "${ORDER[@]}"; do
        [ "${ROLE[$name]}" = limiter ] && [ "${CH[$name]}" = "$ch" ] || continue
        echo "  beside $name $(net_loop "$name") ns: ratio $(awk -v a="$(net_loop "$ours")" -v b="$(net_loop "$name")" 'BEGIN {printf "%.2f", a / b}')"
    done
done
echo
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(date -u +%Y-%m-%dT%H:%MZ)"
