#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# peer-compare.sh - our LV2 build beside the packaged compressors users would pick instead, at the block
# lengths hosts use, through one offline block host (lv2blk.c, here) on the same 60 s, 48 kHz music
# signal, mono and stereo, in one sitting.
#
# Every figure is CPU nanoseconds per frame (all channels of the frame) inside lv2blk's processing loop
# (CLOCK_PROCESS_CPUTIME_ID), net of the host's own loop measured with a nearly free plug-in on the same
# layout and block length (SWH amp for mono, SWH matrixStMS for stereo), the median of N counted runs after
# one warm-up. The counted runs go round every plug-in at every block length in turn, so the machine's slow
# changes of load fall on every cell alike. The machine is shared: compare cells of one sitting only.
#
# usage: bash Bench/peers/peer-compare.sh [--build DIR] [--baseline DIR] [--isa NAME] [--frames "16 32 ..."]
#                                         [--runs N] [--passes P] [--cpu C] [--install]
#   --build DIR     our build folder holding lv2/grolt-s.lv2 (default: build)
#   --baseline DIR  another build of ours (say the tree before a change): its rows run in turn with the
#                   others, and a before-and-after table follows
#   --isa NAME      run our chain's NAME variant (reference, sse2, avx2, avx512) instead of the widest this
#                   processor runs, through GROLT_CHAIN_ISA, in both builds
#   --frames LIST   block lengths, frames per run() call (default "16 32 64 256 1024 4096")
#   --runs N        counted runs per cell (default 5)
#   --passes P      passes over the 60 s file per run (default 3)
#   --cpu C         the processor every run is pinned to (default: the last one; 'none' pins nothing)
#   --all-peers     also the other packaged compressors (Ardour, Zam, LSP, Calf), in a table of their own
#   --install       apt-get install the peer plug-ins and tools first (root; for this measurement only,
#                   never part of CI)
# Output: the tables on stdout, each cell the median with the fastest run in brackets; raw figures in
# $PEER_OUT (default: a temporary folder, kept if set).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=build
BASELINE=
ISA=
FRAMES="16 32 64 256 1024 4096"
RUNS=5
PASSES=3
PIN_CPU=last
INSTALL=0
ALL_PEERS=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) BUILD=$2; shift ;;
    --baseline) BASELINE=$2; shift ;;
    --isa) ISA=$2; shift ;;
    --frames) FRAMES=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --passes) PASSES=$2; shift ;;
    --cpu) PIN_CPU=$2; shift ;;
    --all-peers) ALL_PEERS=1 ;;
    --install) INSTALL=1 ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
case "$ISA" in ''|reference|sse2|avx2|avx512) ;; *) echo "--isa: reference, sse2, avx2 or avx512" >&2; exit 2 ;; esac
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
        x42-plugins swh-lv2 ardour-lv2-plugins zam-plugins lsp-plugins-lv2 calf-plugins liblilv-dev libsndfile1-dev lv2-dev sox pkg-config gcc >/dev/null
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
# Each build of ours is found on a path of its own, as both may declare the same URIs.
SYSTEM_LV2=${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}

# key | URI | channels | role | controls (SYM VAL ...); role: overhead (the host's cost), ours, baseline
# (ours from --baseline), peer (a compressor: the targets' yardstick), limiter (for scale only), other
# (a compressor measured with --all-peers)
PLUGINS=$(cat <<'EOF'
host1|http://plugin.org.uk/swh-plugins/amp|1|overhead|gain 0
host2|http://plugin.org.uk/swh-plugins/matrixStMS|2|overhead|
ours1|@OURS1@|1|ours|
ours2|@OURS2@|2|ours|
base1|@BASE1@|1|baseline|
base2|@BASE2@|2|baseline|
darc1|http://gareus.org/oss/lv2/darc#mono|1|peer|threshold -30 Ratio 0.75 attack 0.01 release 0.1
darc2|http://gareus.org/oss/lv2/darc#stereo|2|peer|threshold -30 Ratio 0.75 attack 0.01 release 0.1
sc4|http://plugin.org.uk/swh-plugins/sc4|2|peer|attack 10 release 100 threshold -30 ratio 4 knee 3 makeup_gain 0
dpl1|http://gareus.org/oss/lv2/dpl#mono|1|limiter|gain 6 threshold -3 release 0.05
dpl2|http://gareus.org/oss/lv2/dpl#stereo|2|limiter|gain 6 threshold -3 release 0.05
Ardour a-comp|urn:ardour:a-comp|1|other|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
Ardour a-comp stereo|urn:ardour:a-comp#stereo|2|other|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
ZamComp|urn:zamaudio:ZamComp|1|other|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidech 0
ZamCompX2|urn:zamaudio:ZamCompX2|2|other|att 10 rel 100 kn 3 rat 4 thr -30 mak 0 sidechain 0
LSP Compressor Mono|http://lsp-plug.in/plugins/lv2/compressor_mono|1|other|al 0.0316 at 10 rt 100 cr 4
LSP Compressor Stereo|http://lsp-plug.in/plugins/lv2/compressor_stereo|2|other|al 0.0316 at 10 rt 100 cr 4
Calf Mono Compressor|http://calf.sourceforge.net/plugins/MonoCompressor|1|other|threshold 0.0316 ratio 4 attack 10 release 100
Calf Compressor|http://calf.sourceforge.net/plugins/Compressor|2|other|threshold 0.0316 ratio 4 attack 10 release 100
EOF
)

# Our URIs as each built bundle declares them (written once, in the build), never a copy here: the plain
# mono and stereo plug-ins, whose URIs end in "mono" and "stereo" after a '#' or ':'.
uri_of() {
    local u
    u=$(sed -n "s/^<\(.*[#:]$2\)>.*/\1/p" "$1/grolt-s.lv2/manifest.ttl" | head -n 1)
    [ -n "$u" ] || { echo "no $2 plug-in URI in $1/grolt-s.lv2/manifest.ttl (build the LV2 bundle)" >&2; exit 1; }
    echo "$u"
}
PLUGINS=${PLUGINS//@OURS1@/$(uri_of "$BUNDLE_DIR" mono)}
PLUGINS=${PLUGINS//@OURS2@/$(uri_of "$BUNDLE_DIR" stereo)}
if [ -n "$BASELINE_DIR" ]; then
    PLUGINS=${PLUGINS//@BASE1@/$(uri_of "$BASELINE_DIR" mono)}
    PLUGINS=${PLUGINS//@BASE2@/$(uri_of "$BASELINE_DIR" stereo)}
fi

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# run_once KEY FRAMES: one run of lv2blk, its report appended to the cell's log; fails if it does not run.
run_once() {
    local key=$1 frames=$2 cargs=() env=()
    # shellcheck disable=SC2206
    local c=(${CONTROLS[$key]})
    while [ ${#c[@]} -ge 2 ]; do cargs+=(-c "${c[0]}" "${c[1]}"); c=("${c[@]:2}"); done
    local path=$BUNDLE_DIR:$SYSTEM_LV2
    [ "${ROLE[$key]}" = baseline ] && path=$BASELINE_DIR:$SYSTEM_LV2
    case "${ROLE[$key]}" in ours|baseline) [ -n "$ISA" ] && env=(GROLT_CHAIN_ISA="$ISA") ;; esac
    env LV2_PATH="$path" "${env[@]}" "${PIN[@]}" "$OUT/bin/lv2blk" -b "$frames" -r "$PASSES" \
        -i "$OUT/signals/music${CH[$key]}.wav" -o "$OUT/out.wav" "${cargs[@]}" "${URI[$key]}" \
        >> "$OUT/logs/${key// /_}-$frames.log" 2>&1
}

declare -A CH ROLE URI CONTROLS NS FAST
KEYS=()
while IFS='|' read -r key uri ch role controls; do
    [ "$role" = baseline ] && [ -z "$BASELINE_DIR" ] && continue
    [ "$role" = other ] && [ "$ALL_PEERS" = 0 ] && continue
    CH[$key]=$ch; ROLE[$key]=$role; URI[$key]=$uri; CONTROLS[$key]=$controls
    KEYS+=("$key")
done <<< "$PLUGINS"
# One warm-up run of each cell, which also drops a plug-in that does not run here (its cells print "-").
ALIVE=()
for key in "${KEYS[@]}"; do
    ok=1
    for f in $FRAMES; do
        : > "$OUT/logs/${key// /_}-$f.log"
        run_once "$key" "$f" || ok=0
    done
    if [ "$ok" = 1 ]; then ALIVE+=("$key"); else echo "skipped (did not run, see $OUT/logs/${key// /_}-*.log): ${URI[$key]}" >&2; fi
done
for key in ours1 host1 host2; do
    [[ " ${ALIVE[*]} " == *" $key "* ]] || { echo "$key did not run: nothing to compare" >&2; exit 1; }
done
for run in $(seq "$RUNS"); do
    for f in $FRAMES; do
        for key in "${ALIVE[@]}"; do
            run_once "$key" "$f" || { echo "run $run of $key at $f frames failed, see $OUT/logs/${key// /_}-$f.log" >&2; exit 1; }
        done
    done
    echo "round $run of $RUNS done" >&2
done
# The warm-up's line is the first of each log; the medians and the fastest are of the counted runs.
for key in "${ALIVE[@]}"; do
    for f in $FRAMES; do
        runs=$(grep -o 'loop_ns_per_frame=[0-9.]*' "$OUT/logs/${key// /_}-$f.log" | tail -n +2 | cut -d= -f2)
        NS[$key,$f]=$(median <<< "$runs")
        FAST[$key,$f]=$(sort -g <<< "$runs" | head -n 1)
    done
done
rm -f "$OUT/out.wav"

# net KEY FRAMES: ns per frame net of the host's loop on the same layout, or "-" where the plug-in did not run.
net() {
    [ -n "${NS[$1,$2]:-}" ] || { echo -; return; }
    awk -v a="${NS[$1,$2]}" -v b="${NS[host${CH[$1]},$2]}" 'BEGIN {printf "%.1f", a - b}'
}
# fastest KEY FRAMES: the same for the fastest counted runs (the plug-in's less the host loop's); short
# blocks are bimodal on a shared machine, and a median may take either mode.
fastest() {
    [ -n "${FAST[$1,$2]:-}" ] || { echo -; return; }
    awk -v a="${FAST[$1,$2]}" -v b="${FAST[host${CH[$1]},$2]}" 'BEGIN {printf "%.1f", a - b}'
}
# cell KEY FRAMES: the median with the fastest beside it.
cell() {
    local m; m=$(net "$1" "$2")
    [ "$m" = - ] && { echo -; return; }
    echo "$m ($(fastest "$1" "$2"))"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b}'; }
cheaper() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-") print b; else if (b == "-") print a; else print (a < b ? a : b)}'; }

# The kernel: the module names it when GROLT_CHAIN_ISA chose it; otherwise it is the widest this processor
# runs, by the same rule as the module's.
kernel_of() {
    local log=$OUT/logs/$1-${FRAMES%% *}.log
    if grep -q 'grolt-s: chain kernel' "$log"; then
        grep -m1 -o 'chain kernel [a-z0-9]*' "$log" | cut -d' ' -f3
        return
    fi
    if grep -q 'grolt-s: GROLT_CHAIN_ISA' "$log"; then echo -n "GROLT_CHAIN_ISA=$ISA refused: "
    elif [ -n "$ISA" ]; then echo -n "GROLT_CHAIN_ISA=$ISA not read by this build: "; fi
    local flags; flags=$(grep -m1 '^flags' /proc/cpuinfo)
    if [[ $flags == *" avx512f"* && $flags == *" avx512vl"* && $flags == *" avx512dq"* && $flags == *" avx512bw"* ]]; then
        echo "avx512 (the widest here)"
    elif [[ $flags == *" avx2"* ]]; then echo "avx2 (the widest here)"
    else echo "sse2 (the widest here)"; fi
}

# table PREFIX: the comparison for ours (PREFIX ours) or the baseline (PREFIX base).
table() {
    local p=$1 r1024
    r1024=$(net "${p}2" 1024)
    echo "| frames | ours mono | darc mono | ours/darc | ours stereo | SC4 | darc stereo | ours/cheaper stereo | stereo/own 1024 |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for f in $FRAMES; do
        local m d s sc ds
        m=$(net "${p}1" "$f"); d=$(net darc1 "$f"); s=$(net "${p}2" "$f"); sc=$(net sc4 "$f"); ds=$(net darc2 "$f")
        echo "| $f | $(cell "${p}1" "$f") | $(cell darc1 "$f") | $(ratio "$m" "$d") | $(cell "${p}2" "$f") |" \
            "$(cell sc4 "$f") | $(cell darc2 "$f") | $(ratio "$s" "$(cheaper "$sc" "$ds")") | $(ratio "$s" "$r1024") |"
    done
}

pin_text=$([ ${#PIN[@]} -gt 0 ] && echo "pinned to CPU $PIN_CPU" || echo "not pinned")
echo
echo "ns per frame in lv2blk's loop, net of its own loop; music, 48 kHz, $PASSES passes of 60 s, median of $RUNS alternating runs (the fastest in brackets; ratios of medians, the before/after table's \"fastest\" of the fastest), $pin_text"
echo "kernel: $(kernel_of ours2)"
echo
table ours
if [ -n "$BASELINE_DIR" ]; then
    echo
    echo "baseline ($BASELINE), kernel: $(kernel_of base2)"
    echo
    table base
    echo
    echo "| frames | mono before | mono after | after/before | fastest | stereo before | stereo after | after/before | fastest |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for f in $FRAMES; do
        echo "| $f | $(cell base1 "$f") | $(cell ours1 "$f") | $(ratio "$(net ours1 "$f")" "$(net base1 "$f")") |" \
            "$(ratio "$(fastest ours1 "$f")" "$(fastest base1 "$f")") |" \
            "$(cell base2 "$f") | $(cell ours2 "$f") | $(ratio "$(net ours2 "$f")" "$(net base2 "$f")") |" \
            "$(ratio "$(fastest ours2 "$f")" "$(fastest base2 "$f")") |"
    done
fi
if [ "$ALL_PEERS" = 1 ]; then
    echo
    echo "| plug-in | ch | $(for f in $FRAMES; do echo -n "$f | "; done)ours / this at 256 |"
    echo "|---|---|$(for f in $FRAMES; do echo -n "---|"; done)---|"
    for key in "${ALIVE[@]}"; do
        [ "${ROLE[$key]}" = other ] || continue
        echo "| $key | ${CH[$key]} | $(for f in $FRAMES; do echo -n "$(net "$key" "$f") | "; done)$(ratio "$(net "ours${CH[$key]}" 256)" "$(net "$key" 256)") |"
    done
fi
echo
# The limiter does much less per frame; it stands for what is possible, not for a target.
for f in $FRAMES; do
    [ "$f" = 256 ] || continue
    echo "at 256 frames, dpl limiter: mono $(net dpl1 256) (ours / dpl $(ratio "$(net ours1 256)" "$(net dpl1 256)"))," \
        "stereo $(net dpl2 256) (ours / dpl $(ratio "$(net ours2 256)" "$(net dpl2 256)"))"
done
echo "host loop raw, mono / stereo: $(for f in $FRAMES; do echo -n "$f: ${NS[host1,$f]} / ${NS[host2,$f]}  "; done)"
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(date -u +%Y-%m-%dT%H:%MZ), load $(cut -d' ' -f1-3 /proc/loadavg)"
