#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The plug-in in jalv, a live host, on a JACK server of the check's own (dummy driver) and,
# for jalv.gtk3, an X server of its own (Xvfb, driven with xdotool).
#   jalv.sh state|presets|garbage|sidechain
# state    jalv.gtk3 saves a state (File > Save) with non-default values: its control values
#          are those, its chunk is grolt's for them; jalv -l loads it back; jalv.gtk3 -l and
#          saving again gives the same state; a state holding only the chunk restores the
#          settings through the plug-in's restore.
# presets  jalv lists the presets of presets.ttl and applies each one's values; a preset
#          loaded into jalv.gtk3 and saved gives grolt's chunk for it.
# garbage  states whose chunk is damaged in several ways: jalv loads them without trouble,
#          the control values of the state stand, and the plug-in saves the chunk of those.
# sidechain  the stereo sidechain plug-in offers its sidechain as JACK inputs; jack_metro's
#          beeps into them, the input silent, move the gain-reduction meter; into the input,
#          the sidechain silent, they do not.
# With the sanitizer runtimes preloaded (a sanitizer build), GTK hangs in its start-up
# (bindtextdomain), so only the console jalv runs; the saved state it loads is then one
# written here.
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

part=${1:?state, presets or garbage}
case "$part" in state | presets | garbage | sidechain) ;; *) echo "unknown part $part" >&2; exit 2 ;; esac
need lv2info lilv-utils
need jalv jalv
need jalv.gtk3 jalv
need base64 coreutils
start_jack
with_gtk=1
[ -z "${GROLT_LV2_PRELOAD:-}" ] || with_gtk=0
if [ $with_gtk = 1 ]; then
  start_x
  # GTK in a scratch home: no settings daemon, no accessibility bus.
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$WORK/runtime" XDG_DATA_HOME="$HOME/.local/share"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
else
  echo "note: sanitizer runtimes preloaded: jalv.gtk3 does not start with them, its checks are left out"
fi

uri_of() { [ "$1" = mono ] && echo "$URI_MONO" || echo "$URI_STEREO"; }
channels_of() { [ "$1" = mono ] && echo 1 || echo 2; }

# jalv's -c arguments for a case.
control_args() { # URI SETTINGS
  local setting
  for setting in $(in_units "$1" "$2"); do echo "-c $setting"; done
}

# Runs the console jalv with COMMANDS on its input and keeps it running for a moment after
# them, so that the plug-in processes; the control values it printed last end up in
# $WORK/console-NAME.txt as "SYMBOL VALUE" lines.
console() { # NAME URI COMMANDS [JALV ARGS...]
  local name=$1 uri=$2 commands=$3 log="$WORK/console-$1.log" status attempt
  shift 3
  # A client the busy JACK server did not let in (jalv then crashes) is the machine's
  # trouble, not the plug-in's: try again.
  for attempt in 1 2 3; do
    status=0
    { printf '%b' "$commands"; sleep 0.5; } | bounded_host 20 jalv -n "grolt-$name" "$@" "$uri" >"$log" 2>&1 || status=$?
    grep -q 'Failed to connect to audio system' "$log" || break
  done
  awk '{ sub(/^> /, "") } NF == 3 && $2 == "=" { value[$1] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
       END { for (i = 1; i <= n; i++) print order[i], value[order[i]] }' "$log" >"$WORK/console-$name.txt"
  if [ "$status" != 0 ]; then echo "jalv exited with status $status" >>"$log"; fi
  return "$status"
}

# Starts jalv.gtk3 with ARGS, saves its state into DIR through File > Save (Ctrl+S, the
# folder typed into the dialog, Return) and quits it.
gtk_save() { # NAME DIR URI [JALV.GTK3 ARGS...]
  local name=$1 dir=$2 uri=$3 log="$WORK/gtk-$1.log" pid window="" dialog attempt i
  shift 3
  rm -rf "$dir"
  for attempt in 1 2 3; do
    jalv.gtk3 --jack-name "grolt-$name" "$@" "$uri" >"$log" 2>&1 &
    pid=$!
    BACKGROUND+=("$pid")
    window=$(wait_window '^Grolt-S' "$pid") && break
    stop "$pid"
    # As in console(): only a refused JACK client is worth another try.
    grep -q 'Failed to connect to audio system' "$log" || break
  done
  if [ -z "$window" ]; then
    echo "jalv.gtk3 showed no window" >>"$log"
    stop "$pid"
    return 1
  fi
  if ! save_dialog "$window" "$pid" "$dir"; then
    echo "jalv.gtk3 saved no state" >>"$log"
  fi
  stop "$pid"
  [ -s "$dir/state.ttl" ] || { echo "no state saved in $dir" >>"$log"; return 1; }
}

# A state folder written by hand: the control values of a case (none for "-") and the
# chunk as LITERAL.
write_state() { # DIR URI SETTINGS LITERAL
  local symbol value toggle ports=""
  mkdir -p "$1"
  if [ "$3" != - ]; then
    while read -r symbol value toggle; do
      ports="$ports${ports:+ ,
		}[ lv2:symbol \"$symbol\" ; pset:value $value ]"
    done < <(all_controls "$2" "$3")
    ports="lv2:port $ports ;"
  fi
  cat >"$1/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

<>
	a pset:Preset ;
	lv2:appliesTo <$2> ;
	$ports
	state:state [ <${URI_PREFIX}chunk> $4 ] .
EOF
}

# Base64 literal of a file's bytes.
chunk_literal() { # FILE
  echo "\"$(base64 -w0 "$1")\"^^xsd:base64Binary"
}

check_saved() { # NAME VARIANT SETTINGS DIR [raw]
  local want="$WORK/want.chunk"
  reference_chunk "$(channels_of "$2")" "$3" "$want" "${5:-}"
  state_ports "$4/state.ttl" >"$WORK/ports.txt"
  if same_controls "$(uri_of "$2")" "$3" "$WORK/ports.txt" >"$WORK/check.log" 2>&1; then
    pass "$1: its control values"
  else
    fail "$1: its control values" "$WORK/check.log"
  fi
  if state_chunk "$4/state.ttl" "$WORK/got.chunk" >"$WORK/check.log" 2>&1 && cmp "$want" "$WORK/got.chunk" >>"$WORK/check.log" 2>&1; then
    pass "$1: grolt's chunk for them"
  else
    { echo "saved:"; "$GROLT" chunk "$WORK/got.chunk"; echo "grolt's:"; "$GROLT" chunk "$want"; } >>"$WORK/check.log" 2>&1
    fail "$1: grolt's chunk for them" "$WORK/check.log"
  fi
}

check_console() { # NAME VARIANT SETTINGS COMMANDS [JALV ARGS...]
  local name=$1 variant=$2 settings=$3 commands=$4 tag
  shift 4
  CONSOLE_RUNS=$((CONSOLE_RUNS + 1))
  tag="run$CONSOLE_RUNS"
  if ! console "$tag" "$(uri_of "$variant")" "$commands" "$@"; then
    fail "$name" "$WORK/console-$tag.log"
  elif same_controls "$(uri_of "$variant")" "$settings" "$WORK/console-$tag.txt" >"$WORK/check.log" 2>&1; then
    pass "$name"
  else
    cat "$WORK/console-$tag.log" >>"$WORK/check.log"
    fail "$name" "$WORK/check.log"
  fi
}

CONSOLE_RUNS=0
STEREO_SETTINGS="Gain=0.75 Atk=0.25 Rls=0.625 Hot=0.375 Ratio=1 HSw=1 LinkSw=1 Mix=0.125"
MONO_SETTINGS="Gain=0.625 Atk=0.75 Rls=0.125 HP=1 Band=1 UK=1 Volume=0.5625 Ratio=0"

# The console jalv with the stereo sidechain plug-in, jack_metro's beeps into the ports PORTS
# (a list of symbols): asks for the meters until the input level meter (which follows the left
# input) or the reduction meter shows the beeps, and prints the last reduction seen, in dB.
sidechain_meter() { # NAME PORTS...
  local name=$1 log="$WORK/sidechain-$1.log" stop="$WORK/sidechain-$1.stop" pid i port
  shift
  # jalv answers "monitors" on its console; line-buffered, so the log shows each answer at once.
  { for i in $(seq 200); do
    [ -e "$stop" ] && break
    echo monitors
    sleep 0.1
  done; } | bounded_host 30 stdbuf -oL jalv -n "grolt-$name" "$URI_STEREO_SC" >"$log" 2>&1 &
  pid=$!
  for port in "$@"; do
    for i in $(seq 100); do
      timeout -k 1 2 jack_connect grolt-metro:120_bpm "grolt-$name:$port" >/dev/null 2>&1 && break
      sleep 0.1
    done
  done
  for i in $(seq 200); do
    awk '/GRL = / { g = $NF } /InRMS = / { l = $NF } END { exit !(g + 0 > 1 || l + 0 > -60) }' "$log" && break
    sleep 0.1
  done
  touch "$stop"
  wait "$pid" 2>/dev/null || true
  awk '/GRL = / { v = $NF } END { print (v == "" ? "none" : v) }' "$log"
}

case "$part" in
  sidechain)
    need jack_metro jackd2
    need jack_connect jackd2
    need stdbuf coreutils
    jack_metro -b 120 -f 440 -a 0.9 -D 400 -n grolt-metro >"$WORK/metro.log" 2>&1 &
    BACKGROUND+=("$!")
    keyed=$(sidechain_meter keyed sc_l sc_r)
    if awk -v g="$keyed" 'BEGIN { exit !(g ~ /^[0-9.]+$/ && g + 0 > 1) }'; then
      pass "jalv stereo sidechain: beeps on the sidechain, the input silent: the reduction meter shows $keyed dB"
    else
      fail "jalv stereo sidechain: beeps on the sidechain, the input silent: the reduction meter shows $keyed dB" \
        "$WORK/sidechain-keyed.log"
    fi
    input=$(sidechain_meter input in_l in_r)
    if awk -v g="$input" 'BEGIN { exit !(g ~ /^[0-9.]+$/ && g + 0 == 0) }'; then
      pass "jalv stereo sidechain: beeps on the input, the sidechain silent: no reduction"
    else
      fail "jalv stereo sidechain: beeps on the input, the sidechain silent: the reduction meter shows $input dB" \
        "$WORK/sidechain-input.log"
    fi
    ;;
  state)
    for variant in mono stereo; do
      uri=$(uri_of "$variant")
      settings=$([ $variant = mono ] && echo "$MONO_SETTINGS" || echo "$STEREO_SETTINGS")
      if [ $with_gtk = 0 ]; then
        reference_chunk "$(channels_of "$variant")" "$settings" "$WORK/saved.chunk"
        write_state "$WORK/saved-$variant" "$uri" "$settings" "$(chunk_literal "$WORK/saved.chunk")"
        check_console "jalv $variant: -l loads the control values back" "$variant" "$settings" 'controls\n' \
          -l "$WORK/saved-$variant"
        continue
      fi
      # shellcheck disable=SC2046
      if gtk_save "save-$variant" "$WORK/saved-$variant" "$uri" $(control_args "$uri" "$settings"); then
        pass "jalv.gtk3 $variant: saves a state with non-default values"
        check_saved "jalv.gtk3 $variant: the saved state holds" "$variant" "$settings" "$WORK/saved-$variant"
      else
        fail "jalv.gtk3 $variant: saves a state with non-default values" "$WORK/gtk-save-$variant.log"
        continue
      fi
      check_console "jalv $variant: -l loads the control values back" "$variant" "$settings" 'controls\n' \
        -l "$WORK/saved-$variant"
      if gtk_save "resave-$variant" "$WORK/resaved-$variant" "$uri" -l "$WORK/saved-$variant"; then
        check_saved "jalv.gtk3 $variant: loaded and saved again, the state holds" "$variant" "$settings" \
          "$WORK/resaved-$variant"
      else
        fail "jalv.gtk3 $variant: loads the state and saves it again" "$WORK/gtk-resave-$variant.log"
      fi
    done
    [ $with_gtk = 1 ] || { finish; exit; }
    # Only the chunk, no control values: the settings can come from the plug-in's restore alone.
    reference_chunk 2 "$MONO_SETTINGS" "$WORK/only.chunk"
    write_state "$WORK/only-chunk" "$URI_STEREO" - "$(chunk_literal "$WORK/only.chunk")"
    if gtk_save "only-chunk" "$WORK/only-chunk-saved" "$URI_STEREO" -l "$WORK/only-chunk"; then
      if state_chunk "$WORK/only-chunk-saved/state.ttl" "$WORK/got.chunk" >"$WORK/check.log" 2>&1 &&
        cmp "$WORK/only.chunk" "$WORK/got.chunk" >>"$WORK/check.log" 2>&1; then
        pass "jalv.gtk3 stereo: a state with only the chunk restores its settings"
      else
        { echo "saved:"; "$GROLT" chunk "$WORK/got.chunk"; echo "restored:"; "$GROLT" chunk "$WORK/only.chunk"; } >>"$WORK/check.log" 2>&1
        fail "jalv.gtk3 stereo: a state with only the chunk restores its settings" "$WORK/check.log"
      fi
    else
      fail "jalv.gtk3 stereo: a state with only the chunk restores its settings" "$WORK/gtk-only-chunk.log"
    fi
    ;;

  presets)
    : "${GROLT_LV2_TTL:?}"
    "$GROLT_LV2_TTL" --module "$BUNDLE/Grolt-S.aaxplugin" --list-presets >"$WORK/presets.tsv"
    [ -s "$WORK/presets.tsv" ] || { echo "FAIL: the bundle has no presets" >&2; exit 1; }
    for variant in mono stereo; do
      uri=$(uri_of "$variant")
      if console "list-$variant" "$uri" 'presets\n' >/dev/null 2>&1; then
        missing=$(while IFS=$'\t' read -r slug label settings; do
          grep -qF "${URI_PREFIX}preset:$slug ($label)" "$WORK/console-list-$variant.log" || echo "$slug ($label)"
        done <"$WORK/presets.tsv")
        if [ -z "$missing" ]; then
          pass "jalv $variant: lists every preset of presets.ttl"
        else
          echo "missing: $missing" >>"$WORK/console-list-$variant.log"
          fail "jalv $variant: lists every preset of presets.ttl" "$WORK/console-list-$variant.log"
        fi
      else
        fail "jalv $variant: lists every preset of presets.ttl" "$WORK/console-list-$variant.log"
      fi
      while IFS=$'\t' read -r slug label settings; do
        check_console "jalv $variant: preset $slug ($label) sets its values" "$variant" "$settings" \
          "presets\npreset ${URI_PREFIX}preset:$slug\ncontrols\n"
      done <"$WORK/presets.tsv"
    done
    # One preset per variant through jalv.gtk3 --preset and a save: the chunk the plug-in
    # then holds is grolt's for the preset's values.
    [ $with_gtk = 1 ] || { finish; exit; }
    for variant in mono stereo; do
      line=$([ $variant = mono ] && sed -n 1p "$WORK/presets.tsv" || tail -n 1 "$WORK/presets.tsv")
      IFS=$'\t' read -r slug label settings <<<"$line"
      if gtk_save "preset-$variant" "$WORK/preset-$variant" "$(uri_of "$variant")" --preset "${URI_PREFIX}preset:$slug"; then
        check_saved "jalv.gtk3 $variant: preset $slug loaded and saved" "$variant" "$settings" "$WORK/preset-$variant" raw
      else
        fail "jalv.gtk3 $variant: preset $slug loaded and saved" "$WORK/gtk-preset-$variant.log"
      fi
    done
    ;;

  garbage)
    # The states keep the control values of the case; only the chunk is spoilt.
    reference_chunk 2 "$STEREO_SETTINGS" "$WORK/good.chunk"
    size=$(wc -c <"$WORK/good.chunk")
    head -c 300 /dev/zero | tr '\0' 'G' >"$WORK/not-a-chunk.bin"
    head -c $((size - 7)) "$WORK/good.chunk" >"$WORK/cut-short.bin"
    # The data's marker and first record overwritten: a sound header over nonsense.
    { head -c 64 "$WORK/good.chunk"; head -c $((size - 64)) /dev/zero | tr '\0' '\377'; } >"$WORK/spoilt-data.bin"
    kinds=("not a chunk file:$(chunk_literal "$WORK/not-a-chunk.bin")"
      "cut short:$(chunk_literal "$WORK/cut-short.bin")"
      "data overwritten:$(chunk_literal "$WORK/spoilt-data.bin")"
      "empty:\"\"^^xsd:base64Binary"
      "text, not a chunk:\"Complete Controls State\"")
    n=0
    for kind in "${kinds[@]}"; do
      n=$((n + 1))
      for variant in mono stereo; do
        write_state "$WORK/garbage-$n-$variant" "$(uri_of "$variant")" "$STEREO_SETTINGS" "${kind#*:}"
        check_console "jalv $variant: loads and runs a state whose chunk is ${kind%%:*}, with its control values" \
          "$variant" "$STEREO_SETTINGS" 'controls\n' -l "$WORK/garbage-$n-$variant"
      done
    done
    # What runs is the state's control values: saving gives their chunk.
    [ $with_gtk = 1 ] || { finish; exit; }
    if gtk_save "garbage" "$WORK/garbage-saved" "$URI_STEREO" -l "$WORK/garbage-1-stereo"; then
      check_saved "jalv.gtk3 stereo: a state whose chunk is no chunk file, loaded and saved" stereo \
        "$STEREO_SETTINGS" "$WORK/garbage-saved"
    else
      fail "jalv.gtk3 stereo: a state whose chunk is no chunk file, loaded and saved" "$WORK/gtk-garbage.log"
    fi
    ;;
esac
finish
