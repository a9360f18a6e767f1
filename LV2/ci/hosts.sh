#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Renders the test programme through the LV2 plug-ins in one real host and checks every
# output against grolt render with the same settings, sample for sample.
#   hosts.sh lv2apply|lv2file|lv2proc|ecasound|gstreamer|presets
# Hosts get the settings as port values, in units. lv2apply runs one frame per call and
# offers no features; lv2file runs blocks of 512, 1 and 4095 (padding the last one); lv2proc
# runs blocks of 512 with a short last one and no features; ecasound takes the control inputs
# in index order (the mono plug-in has one fewer);
# GStreamer makes toggles booleans that default to false; presets load with lv2file -P.
# lv2apply also runs the mono sidechain plug-in: it feeds a file's channels to the audio inputs
# in order, the sidechain's after the main input's, so a two-channel file is the input and the
# key (grolt render of the first channel --sidechain the second is the answer). It maps a file
# onto the inputs only when their counts match (or the file is mono), so the stereo sidechain
# plug-in, which would take a four-channel file, is left to the lilv tests.
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

which_host=${1:?host name}
need lv2info lilv-utils
make_signals

render() { # URI IN OUT SETTINGS [BLOCK]
  local uri=$1 in=$2 out=$3 settings=$4 block=${5:-}
  local args=() setting symbol value toggle units
  units=$(in_units "$uri" "$settings")
  case "$which_host" in
    lv2apply)
      for setting in $units; do args+=(-c "${setting%%=*}" "${setting#*=}"); done
      host lv2apply -i "$in" -o "$out" "${args[@]}" "$uri" >"$WORK/host.log" 2>&1
      ;;
    lv2file)
      for setting in $units; do args+=(-p "${setting%%=*}:${setting#*=}"); done
      host lv2file -b "$block" -i "$in" -o "$out" "${args[@]}" "$uri" >"$WORK/host.log" 2>&1
      ;;
    lv2proc)
      for setting in $units; do args+=(-c "${setting%%=*}:${setting#*=}"); done
      host lv2proc -n 512 "${args[@]}" -i "$in" -o "$out" "$uri" >"$WORK/host.log" 2>&1
      ;;
    ecasound)
      local values="" channels
      channels=$([ "$uri" = "$URI_MONO" ] && echo 1 || echo 2)
      while read -r symbol value toggle; do values="$values,$value"; done < <(all_controls "$uri" "$settings")
      host ecasound -q -z:nodb -x -f:f32_le,"$channels",48000 -i "$in" -o "$out" \
        "-elv2:$uri$values" >"$WORK/host.log" 2>&1
      ;;
    gstreamer)
      local element
      element=$(echo "${uri#https://}" | sed 's/[^A-Za-z0-9]/-/g')
      while read -r symbol value toggle; do
        if [ "$toggle" = 1 ]; then
          case "$value" in 0 | 0.0 | 0.000000) value=false ;; *) value=true ;; esac
        fi
        # An integer port (the Ratio list) becomes an enumeration property that takes whole numbers.
        [ "$toggle" = 2 ] && value=${value%.0}
        args+=("$symbol=$value")
      done < <(all_controls "$uri" "$settings")
      host gst-launch-1.0 -q filesrc location="$in" ! wavparse ! audioconvert ! audio/x-raw,format=F32LE \
        ! "$element" "${args[@]}" ! audioconvert ! audio/x-raw,format=F32LE ! wavenc \
        ! filesink location="$out" >"$WORK/host.log" 2>&1
      ;;
  esac
}

run_case() { # NAME URI IN SETTINGS [BLOCK]
  local name=$1 uri=$2 in=$3 settings=$4 block=${5:-}
  reference "$in" "$WORK/ref.wav" "$settings"
  rm -f "$WORK/out.wav"
  if ! render "$uri" "$in" "$WORK/out.wav" "$settings" "$block"; then
    fail "$name: the host failed" "$WORK/host.log"
    return
  fi
  check "$name" "$WORK/ref.wav" "$WORK/out.wav" 0
}

case "$which_host" in
  lv2apply) need lv2apply lilv-utils ;;
  lv2file | presets) need lv2file lv2file ;;
  lv2proc) need lv2proc lv2proc ;;
  ecasound) need ecasound ecasound ;;
  gstreamer)
    need gst-launch-1.0 gstreamer1.0-tools
    export GST_REGISTRY="$WORK/gst-registry.bin" GST_PLUGIN_FEATURE_RANK=""
    ;;
  *) echo "unknown host $which_host" >&2; exit 2 ;;
esac

if [ "$which_host" = presets ]; then
  : "${GROLT_LV2_TTL:?}"
  "$GROLT_LV2_TTL" --module "$BUNDLE/Grolt-S.aaxplugin" --list-presets >"$WORK/presets.tsv"
  [ -s "$WORK/presets.tsv" ] || { echo "FAIL: the bundle has no presets" >&2; exit 1; }
  while IFS=$'\t' read -r slug label settings; do
    for variant in mono stereo; do
      uri=$([ $variant = mono ] && echo "$URI_MONO" || echo "$URI_STEREO")
      # The preset's chunk holds these very values: grolt gets them as they are.
      # shellcheck disable=SC2046
      "$GROLT" render "$WORK/$variant.wav" "$WORK/ref.wav" --no-progress --raw-latency $(printf -- '--set %s ' $settings) >/dev/null
      rm -f "$WORK/out.wav"
      if host lv2file -P "$label" -i "$WORK/$variant.wav" -o "$WORK/out.wav" "$uri" >"$WORK/host.log" 2>&1 &&
        ! grep -qi 'preset.*not found\|unknown preset' "$WORK/host.log"; then
        check "preset $slug ($label), $variant" "$WORK/ref.wav" "$WORK/out.wav" 0
      else
        fail "preset $slug ($label), $variant: lv2file failed" "$WORK/host.log"
      fi
    done
  done <"$WORK/presets.tsv"
  finish
  exit
fi

if [ "$which_host" = lv2apply ]; then
  "$LV2_SIGNAL" --indexed "$WORK/both.wav" 2 48000 72000
  "$LV2_SIGNAL" --indexed "$WORK/main.wav" 1 48000 72000 0
  "$LV2_SIGNAL" --indexed "$WORK/key.wav" 1 48000 72000 1
  for settings in "${CASES[@]}"; do
    label="${settings:-defaults}"
    # shellcheck disable=SC2046
    "$GROLT" render "$WORK/main.wav" "$WORK/ref.wav" --no-progress --raw-latency --sidechain "$WORK/key.wav" \
      $(grolt_args "$settings" 1) >/dev/null
    rm -f "$WORK/out.wav"
    if render "$URI_MONO_SC" "$WORK/both.wav" "$WORK/out.wav" "$settings"; then
      check "lv2apply mono sidechain, keyed: $label" "$WORK/ref.wav" "$WORK/out.wav" 0
    else
      fail "lv2apply mono sidechain, keyed: $label: the host failed" "$WORK/host.log"
    fi
  done
fi

blocks=("")
[ "$which_host" = lv2file ] && blocks=(512 1 4095)
for settings in "${CASES[@]}"; do
  for block in "${blocks[@]}"; do
    label="${settings:-defaults}${block:+, blocks of $block}"
    run_case "$which_host mono: $label" "$URI_MONO" "$WORK/mono.wav" "$settings" "$block"
    run_case "$which_host stereo: $label" "$URI_STEREO" "$WORK/stereo.wav" "$settings" "$block"
  done
done
finish
