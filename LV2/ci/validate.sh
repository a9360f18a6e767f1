#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Checks the bundle's metadata with the tools LV2 hosts rely on:
#   sord_validate against the schemas of lv2-dev, lv2info (nothing on stderr, every port
#   listed with its range, default and properties, the UI), the binaries' exported symbols,
#   and that the plug-in binary needs no window system.
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

need sord_validate sordi
need lv2info lilv-utils
need nm binutils
need readelf binutils

expect() { # NAME COMMAND...
  local name=$1
  shift
  if "$@" >"$WORK/expect.log" 2>&1; then
    pass "$name"
  else
    fail "$name" "$WORK/expect.log"
  fi
}

schemas() {
  local out
  # shellcheck disable=SC2046
  out=$(sord_validate $(dpkg -L lv2-dev | grep '\.ttl$') "$BUNDLE"/*.ttl 2>&1) || { echo "$out"; return 1; }
  echo "$out"
  echo "$out" | grep -q 'Found 0 errors'
}
expect "sord_validate: the Turtle files against the lv2-dev schemas" schemas

exports() {
  local symbols
  symbols=$(nm -D --defined-only "$BUNDLE/grolt-s.so" | awk '{print $3}')
  echo "exported: $symbols"
  [ "$symbols" = lv2_descriptor ]
}
expect "grolt-s.so exports lv2_descriptor only" exports

ui_exports() {
  local symbols
  symbols=$(nm -D --defined-only "$BUNDLE/grolt-s-ui.so" | awk '{print $3}')
  echo "exported: $symbols"
  [ "$symbols" = lv2ui_descriptor ]
}
expect "grolt-s-ui.so exports lv2ui_descriptor only" ui_exports

# The plug-in binary runs in hosts without a display (and on servers): no window system in it.
no_window_system() {
  local needed
  needed=$(readelf -d "$BUNDLE/grolt-s.so" | awk '/NEEDED/ {print $NF}')
  echo "needed: $needed"
  ! echo "$needed" | grep -qiE 'libX|xcb|cairo|gtk|gdk'
}
expect "grolt-s.so needs no X11, cairo or toolkit library" no_window_system

listed() {
  grep -qxF "$1" <(host lv2ls)
}
expect "lv2ls lists the mono plug-in" listed "$URI_MONO"
expect "lv2ls lists the stereo plug-in" listed "$URI_STEREO"
expect "lv2ls lists the mono sidechain plug-in" listed "$URI_MONO_SC"
expect "lv2ls lists the stereo sidechain plug-in" listed "$URI_STEREO_SC"

quiet_lv2info() { # URI
  host lv2info "$1" >"$WORK/info.txt" 2>"$WORK/info.err"
  cat "$WORK/info.err"
  [ ! -s "$WORK/info.err" ]
}

# Every port listed; every control input with its range and default, the toggles and
# the enumeration as the parameter set has them, the latency reported by its port.
# The mono plug-in has no link switch and one gain-reduction meter.
port_table() { # URI AUDIO_PORTS
  local uri=$1 audio=$2
  local controls=14 meters=4 toggles="enabled HP Band ASw UK HSw LinkSw "
  if [ "$uri" = "$URI_MONO" ]; then controls=13 meters=3 toggles="enabled HP Band ASw UK HSw "; fi
  ports "$uri" >"$WORK/ports.tsv"
  cat "$WORK/ports.tsv"
  local total controls_in toggled enumerated ranged latency=$((controls + meters))
  total=$(wc -l <"$WORK/ports.tsv")
  controls_in=$(awk -F'\t' '$2 == "in" && $3 == "control"' "$WORK/ports.tsv" | wc -l)
  ranged=$(awk -F'\t' '$2 == "in" && $3 == "control" && $5 != "-" && $6 != "-" && $7 != "-"' "$WORK/ports.tsv" | wc -l)
  toggled=$(awk -F'\t' '$8 ~ /toggled/ {print $4}' "$WORK/ports.tsv" | tr '\n' ' ')
  enumerated=$(awk -F'\t' '$8 ~ /enumeration/ {print $4}' "$WORK/ports.tsv" | tr '\n' ' ')
  [ "$total" = $((controls + meters + 1 + audio)) ] || { echo "expected $((controls + meters + 1 + audio)) ports, lv2info lists $total"; return 1; }
  [ "$controls_in" = $controls ] || { echo "expected $controls control inputs, found $controls_in"; return 1; }
  [ "$ranged" = $controls ] || { echo "only $ranged of $controls control inputs show minimum, maximum and default"; return 1; }
  [ "$toggled" = "$toggles" ] || { echo "toggles: $toggled"; return 1; }
  [ "$enumerated" = "Ratio " ] || { echo "enumerations: $enumerated"; return 1; }
  [ "$(awk '/Scale Points:/ {on = 1; next} on && /=/ {n++} on && !/=/ {on = 0} END {print n}' "$WORK/info.txt")" = 8 ] ||
    { echo "Ratio does not list eight scale points"; return 1; }
  grep -q "Has latency: *yes, reported by port $latency" "$WORK/info.txt" || { echo "no latency port $latency"; return 1; }
  grep -q 'Designation: http://lv2plug.in/ns/lv2core#enabled' "$WORK/info.txt" || { echo "no lv2:enabled port"; return 1; }
  grep -q 'lv2core#hardRTCapable' "$WORK/info.txt" || { echo "lv2:hardRTCapable is not declared"; return 1; }
  # Units where the parameters have them, and a meter unit of the plug-in's own.
  local unit
  for unit in db ms pc; do
    grep -q "units#$unit" "$BUNDLE/grolt-s.ttl" || grep -q "units:$unit" "$BUNDLE/grolt-s.ttl" ||
      { echo "no control in units:$unit"; return 1; }
  done
}

# The editor is offered as an X11 UI in its own binary.
lists_ui() { # URI
  host lv2info "$1" >"$WORK/info.txt" 2>&1
  grep -A3 "${URI_PREFIX}ui" "$WORK/info.txt"
  grep -A1 "${URI_PREFIX}ui" "$WORK/info.txt" | grep -q 'Class: *http://lv2plug.in/ns/extensions/ui#X11UI' &&
    grep -A2 "${URI_PREFIX}ui" "$WORK/info.txt" | grep -q 'Binary: .*/grolt-s-ui.so'
}

for variant in mono stereo; do
  uri=$([ $variant = mono ] && echo "$URI_MONO" || echo "$URI_STEREO")
  audio=$([ $variant = mono ] && echo 2 || echo 4)
  expect "lv2info $variant: nothing on stderr" quiet_lv2info "$uri"
  expect "lv2info $variant: lists the X11 UI in grolt-s-ui.so" lists_ui "$uri"
  expect "lv2info $variant: every port with range, default and properties" port_table "$uri" "$audio"
done
finish
