#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The plug-in in a DAW session: Ardour's headless Lua session tool (ardour7-lua) on its
# "None (Dummy)" backend, steps in ardour/session.lua, one Ardour process per step.
#   ardour.sh mono|stereo [switched-off]
# A stereo track holds the test source (ardour/grolt-source.lua) and the plug-in; the mono
# plug-in runs as two instances there, one per channel, as Ardour replicates it.
#   create  add the plug-in, set non-default values, save: the session stores them by port
#           symbol, the plug-in's state holds grolt's chunk for them;
#   resave  reload: the values come back, and saving again gives the same chunk;
#   export  reload and export the master bus: grolt render of the same programme with those
#           values, sample for sample, with the plug-in's one sample of latency in both;
#   garbage the saved chunk replaced by bytes that are no chunk file: Ardour loads the session
#           and the export is the same as before, the port values standing.
# switched-off: after create, switch the plug-in off, set other values and save. Ardour
# stores them, but hands values to the plug-in only when it runs it, so the chunk still
# holds the first ones; on reload the session's values must win over that older chunk, in
# the export too.
# sidechain (stereo only): the stereo sidechain plug-in on the source's track, keyed by a second
# track (the source's programme from its third channel on) whose output Ardour routes to the
# plug-in's sidechain input instead of the master bus; the export is grolt render of the first
# programme --sidechain the second.
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

variant=${1:?mono or stereo}
scenario=${2:-session}
case "$variant" in
  mono) uri=$URI_MONO plugin_channels=1 instances=2 ;;
  stereo) uri=$URI_STEREO plugin_channels=2 instances=1 ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
case "$scenario" in session | switched-off | sidechain) ;; *) echo "unknown scenario $scenario" >&2; exit 2 ;; esac
if [ "$scenario" = sidechain ]; then
  [ "$variant" = stereo ] || { echo "the sidechain check runs the stereo plug-in" >&2; exit 2; }
  uri=$URI_STEREO_SC
fi
need lv2info lilv-utils
need ardour7-lua ardour
if [ -n "${GROLT_LV2_PRELOAD:-}" ]; then
  # Exit status 77: ctest counts the check as skipped.
  echo "skipped: Ardour hangs in its start-up (bindtextdomain) with the sanitizer runtimes preloaded"
  exit 77
fi

# Non-default values. The second settings give every control the first ones set a value that
# is not its default either: a port the host writes with the value it held when the chunk was
# restored looks untouched to the plug-in, and the chunk's value then stands.
FIRST="Gain=0.75 Atk=0.25 Rls=0.625 Hot=0.375 Ratio=1 HSw=1 LinkSw=1"
SECOND="Gain=0.5625 Atk=0.125 Rls=0.375 Hot=0.125 Ratio=0.42857143 HSw=1 LinkSw=1 HP=1 Band=1 UK=1 Mix=0.25 Volume=0.4375"
FRAMES=144000
EXPORT_PRESET=6b1f0c2e-7a4d-4e55-9a3b-2f9d8c4e1a01

# Ardour reads its scripts and export presets from its configuration folder, here the
# scratch one common.sh set up.
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$HERE/ardour/grolt-source.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$HERE/ardour/grolt-float.preset" "$XDG_CONFIG_HOME/ardour7/export/"
session="$WORK/session"
name=grolt

# With a sidechain in the session, Ardour 7.3 corrupts its heap during the export in about
# one run of three on a loaded machine, and aborts ("free(): invalid size" in
# ~PortExportChannel) when the export object is freed: seen with Ardour's own sidechain
# compressor in our plug-in's place as well, and clean under valgrind, which serialises the
# threads. session.lua frees that object right after the export, between the lines "exported"
# and "export released". An abort by glibc's heap checks there, in the sidechain step only,
# counts as a finished step: the export is written by then and checked sample for sample
# below, and an abort anywhere else (the plug-in's teardown when the session closes included)
# still fails the step.
export_object_abort() { # LOG
  grep -qx exported "$1" && ! grep -qx 'export released' "$1" &&
    grep -qE '^(free\(\)|munmap_chunk\(\)|double free|corrupted |malloc\(\)|realloc\(\))' "$1"
}

ardour_step() { # LOG_NAME STEP SETTINGS
  local log="$WORK/ardour-$1.log" status attempt
  # Ardour 7.3 now and then aborts on a corrupted heap around an export (seen about once in
  # a few hundred runs on a loaded machine, as often without our plug-in in the session): a
  # step that dies of a signal runs once more, and says so.
  for attempt in 1 2; do
    status=0
    if [ "$2" = create ] || [ "$2" = sidechain ]; then rm -rf "$session"; fi
    GROLT_SESSION_DIR=$session GROLT_SESSION_NAME=$name GROLT_URI=$uri \
      GROLT_SETTINGS="$(port_settings "$uri" "$3")" GROLT_FRAMES=$FRAMES GROLT_EXPORT_PRESET=$EXPORT_PRESET \
      bounded_host 30 ardour7-lua "$HERE/ardour/session.lua" "$2" >"$log" 2>&1 || status=$?
    if [ "$2" = sidechain ] && [ "$status" = 134 ] && export_object_abort "$log"; then
      echo "note: ardour7-lua aborted on its corrupted heap freeing its export object, after the export:"
      grep -v '^param ' "$log" | tail -n 3 | sed 's/^/     /'
      status=0
      break
    fi
    [ "$status" = 134 ] || [ "$status" = 139 ] || break
    echo "note: ardour7-lua died in step $2 (status $status), running it once more:"
    grep -v '^param ' "$log" | tail -n 5 | sed 's/^/     /'
    rm -rf "$session/export"
  done
  [ "$status" = 0 ] && return 0
  echo "ardour7-lua exited with status $status" >>"$log"
  return 1
}

# The control values the step printed, by symbol.
step_controls() { # NAME
  local index dir type symbol rest
  ports "$uri" >"$WORK/ports.tsv"
  while IFS=$'\t' read -r index dir type symbol rest; do
    awk -v index_="$index" -v symbol="$symbol" '$1 == "param" && $2 == index_ { print symbol, $3 }' \
      "$WORK/ardour-$1.log"
  done <"$WORK/ports.tsv"
}

# The plug-in's processor in a saved snapshot: its control values ("SYMBOL VALUE") and the
# folder of its saved state.
snapshot_controls() { # SNAPSHOT
  awk -v uri="unique-id=\"$uri\"" '
    index($0, uri) { on = 1 }
    on && /<Port symbol=/ { s = $0; sub(/.*symbol="/, "", s); v = s; sub(/".*/, "", s); sub(/.*value="/, "", v); sub(/".*/, "", v); print s, v }
    on && /<\/Processor>/ { exit }' "$session/$1.ardour"
}
snapshot_state() { # SNAPSHOT
  awk -v uri="unique-id=\"$uri\"" -v folder="$session/plugins" '
    index($0, uri) { on = 1; id = $0; sub(/.*<Processor id="/, "", id); sub(/".*/, "", id) }
    on && /state-dir="/ { d = $0; sub(/.*state-dir="/, "", d); sub(/".*/, "", d); print folder "/" id "/" d "/state.ttl"; exit }' \
    "$session/$1.ardour"
}

# The snapshot's chunk is grolt's for SETTINGS.
check_chunk() { # NAME SNAPSHOT SETTINGS
  local state
  state=$(snapshot_state "$2")
  if [ -z "$state" ] || [ ! -f "$state" ]; then
    echo "no saved state for the plug-in in $2.ardour" >"$WORK/chunk.log"
    fail "$1" "$WORK/chunk.log"
    return
  fi
  reference_chunk "$plugin_channels" "$3" "$WORK/want.chunk"
  if state_chunk "$state" "$WORK/got.chunk" 2>"$WORK/chunk.log" && cmp "$WORK/want.chunk" "$WORK/got.chunk" >>"$WORK/chunk.log" 2>&1; then
    pass "$1"
  else
    { echo "the chunk in $state:"; "$GROLT" chunk "$WORK/got.chunk" 2>&1; echo "grolt's:"; "$GROLT" chunk "$WORK/want.chunk"; } >>"$WORK/chunk.log" 2>&1
    fail "$1" "$WORK/chunk.log"
  fi
}

check_controls() { # NAME SETTINGS ACTUAL_FILE
  if same_controls "$uri" "$2" "$3" >"$WORK/controls.log" 2>&1; then pass "$1"; else fail "$1" "$WORK/controls.log"; fi
}

# The step ran, on as many instances of the plug-in as Ardour should make.
check_step() { # NAME STEP SETTINGS
  if ardour_step "$2" "$2" "$3" && grep -q "^instances $instances\$" "$WORK/ardour-$2.log"; then
    pass "$1"
    return 0
  fi
  fail "$1" "$WORK/ardour-$2.log"
  return 1
}

# The export against grolt render with SETTINGS: both hold the chain's one sample of latency,
# so they line up as they are; if not, says whether Ardour moved the export by a sample.
check_export() { # NAME SETTINGS EXPORT
  local ok=1 c
  : >"$WORK/compare.log"
  if [ "$variant" = stereo ]; then
    "$LV2_SIGNAL" --indexed "$WORK/source.wav" 2 48000 "$FRAMES"
    reference "$WORK/source.wav" "$WORK/ref.wav" "$2"
    "$LV2_COMPARE" "$WORK/ref.wav" "$3" >"$WORK/compare.log" 2>&1 || ok=0
    if [ $ok = 0 ]; then
      "$LV2_COMPARE" --shift 1 "$WORK/ref.wav" "$3" >/dev/null 2>&1 && echo "the export is one sample later than grolt's" >>"$WORK/compare.log"
      "$LV2_COMPARE" --shift 1 "$3" "$WORK/ref.wav" >/dev/null 2>&1 && echo "the export is one sample earlier than grolt's: Ardour compensated the latency" >>"$WORK/compare.log"
    fi
  else
    for c in 0 1; do
      "$LV2_SIGNAL" --indexed "$WORK/source-$c.wav" 1 48000 "$FRAMES" "$c"
      reference "$WORK/source-$c.wav" "$WORK/ref-$c.wav" "$2"
      "$LV2_COMPARE" --channel "$c" "$WORK/ref-$c.wav" "$3" >>"$WORK/compare.log" 2>&1 || ok=0
    done
  fi
  if [ $ok = 1 ]; then pass "$1"; else fail "$1" "$WORK/compare.log"; fi
  rm -f "$WORK/compare.log"
}

exported() { # DESTINATION: moves the step's export there
  local files
  files=$(find "$session/export" -name '*.wav' 2>/dev/null)
  [ -n "$files" ] && [ "$(echo "$files" | wc -l)" = 1 ] || { echo "no single export in $session/export: $files"; return 1; }
  mv "$files" "$1"
}

if [ "$scenario" = sidechain ]; then
  if check_step "ardour sidechain: a session with the plug-in keyed by a second track, exported" sidechain "$FIRST"; then
    if grep -qx 'sidechain 2' "$WORK/ardour-sidechain.log"; then
      pass "ardour sidechain: the plug-in has a sidechain input of two channels"
    else
      fail "ardour sidechain: the plug-in has a sidechain input of two channels" "$WORK/ardour-sidechain.log"
    fi
    step_controls sidechain >"$WORK/controls.txt"
    check_controls "ardour sidechain: the controls take the settings" "$FIRST" "$WORK/controls.txt"
    name_="ardour sidechain: the export is grolt render --sidechain of the two programmes"
    if exported "$WORK/export.wav" >"$WORK/export.log" 2>&1; then
      "$LV2_SIGNAL" --indexed "$WORK/source.wav" 2 48000 "$FRAMES"
      "$LV2_SIGNAL" --indexed "$WORK/key.wav" 2 48000 "$FRAMES" 2
      # shellcheck disable=SC2046
      "$GROLT" render "$WORK/source.wav" "$WORK/ref.wav" --no-progress --raw-latency --sidechain "$WORK/key.wav" \
        $(grolt_args "$FIRST" 2) >/dev/null
      # shellcheck disable=SC2046
      "$GROLT" render "$WORK/source.wav" "$WORK/plain.wav" --no-progress --raw-latency $(grolt_args "$FIRST" 2) >/dev/null
      check "$name_" "$WORK/ref.wav" "$WORK/export.wav" 0
      # And the key made a difference: without it the render is another.
      if "$LV2_COMPARE" "$WORK/plain.wav" "$WORK/export.wav" >/dev/null 2>&1; then
        fail "ardour sidechain: the key changes the export (it equals the plain render)"
      else
        pass "ardour sidechain: the key changes the export"
      fi
    else
      fail "$name_" "$WORK/export.log"
    fi
  fi
  finish
  exit
fi

if ! check_step "ardour $variant: a new session with the source and the plug-in, saved" create "$FIRST"; then
  finish
  exit
fi
if grep -qx 'latency 1' "$WORK/ardour-create.log"; then
  pass "ardour $variant: Ardour sees the plug-in's latency of one sample"
else
  fail "ardour $variant: Ardour sees the plug-in's latency of one sample" "$WORK/ardour-create.log"
fi
step_controls create >"$WORK/controls.txt"
check_controls "ardour $variant: the controls take the first settings" "$FIRST" "$WORK/controls.txt"
snapshot_controls "$name" >"$WORK/controls.txt"
check_controls "ardour $variant: the session stores them by port symbol" "$FIRST" "$WORK/controls.txt"
check_chunk "ardour $variant: the saved state is grolt's chunk for them" "$name" "$FIRST"

export_as() { # LABEL SETTINGS DESTINATION
  if check_step "ardour $variant: $1: reloaded and exported" export ""; then
    step_controls export >"$WORK/controls.txt"
    check_controls "ardour $variant: $1: the control values come back" "$2" "$WORK/controls.txt"
    if exported "$3" >"$WORK/export.log" 2>&1; then
      check_export "ardour $variant: $1: the export is grolt render of the programme with them" "$2" "$3"
    else
      fail "ardour $variant: $1: the export is grolt render of the programme with them" "$WORK/export.log"
    fi
  fi
}

if [ "$scenario" = switched-off ]; then
  if check_step "ardour $variant: reloaded, switched off, changed and saved" switch-off "$SECOND"; then
    snapshot_controls "$name" >"$WORK/controls.txt"
    check_controls "ardour $variant: the session stores the second settings" "$SECOND" "$WORK/controls.txt"
    check_chunk "ardour $variant: the chunk of the switched-off plug-in still holds the first" "$name" "$FIRST"
    export_as "switched off and changed" "$SECOND" "$WORK/export.wav"
  fi
  finish
  exit
fi

if check_step "ardour $variant: reloaded and saved again" resave ""; then
  step_controls resave >"$WORK/controls.txt"
  check_controls "ardour $variant: reloading brings the settings back" "$FIRST" "$WORK/controls.txt"
  check_chunk "ardour $variant: saving the reloaded session gives the same chunk" resaved "$FIRST"
fi

export_as "saved" "$FIRST" "$WORK/export.wav"

# The plug-in's state replaced by bytes that are no chunk file: its restore refuses them.
state=$(snapshot_state "$name")
if [ -n "$state" ] && [ -f "$state" ]; then
  head -c 300 /dev/zero | tr '\0' 'G' >"$WORK/garbage.bin"
  cp "$state" "$WORK/state.ttl"
  replace_chunk "$WORK/state.ttl" "$state" "\"$(base64 -w0 "$WORK/garbage.bin")\"^^xsd:base64Binary"
  export_as "garbage for a chunk" "$FIRST" "$WORK/export-garbage.wav"
else
  fail "ardour $variant: garbage for a chunk: no saved state found to spoil"
fi
finish
