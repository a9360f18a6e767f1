# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Shared set-up of the LV2 host checks. Expects in the environment:
#   GROLT               the grolt tool
#   LV2_BUNDLE_PARENT   the folder that holds grolt-s.lv2
#   LV2_SIGNAL          lv2-signal (writes the test programme)
#   LV2_COMPARE         lv2-compare (compares sound files sample for sample)
#   GROLT_LV2_PRELOAD   optional: sanitizer runtimes to preload into hosts that were not built with them
#   GROLT_LV2_TTL       grolt-lv2-ttl (lists the presets), for the checks that load presets
#   LV2_URI_PREFIX      what every URI of the bundle starts with (the build's GROLT_LV2_URI_PREFIX)
#   CI                  "true" on the CI machine, where a missing tool fails the check
#
# Every check records its result with pass or fail and ends with finish; exit status 77 tells ctest
# the check was skipped.
set -euo pipefail

: "${LV2_BUNDLE_PARENT:?}"
BUNDLE="$LV2_BUNDLE_PARENT/grolt-s.lv2"
URI_PREFIX="${LV2_URI_PREFIX:?the prefix of the bundle URIs}"
URI_MONO="${URI_PREFIX}mono"
URI_STEREO="${URI_PREFIX}stereo"
URI_MONO_SC="${URI_PREFIX}mono-sidechain"
URI_STEREO_SC="${URI_PREFIX}stereo-sidechain"

# A tool the check needs. On CI a missing one fails the check; elsewhere (a developer without, say,
# Ardour) the check is skipped, saying what to install.
need() { # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 is missing: install the Debian package $2" >&2
    exit 1
  fi
  echo "skipped: $1 is missing: install the Debian package $2"
  exit 77
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/grolt-lv2.XXXXXX")

# Is the process there and not a zombie? (Reads /proc: procps may not be installed.)
alive() { # PID
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

# Stops a process this script started: asked first, killed when it has not gone within
# five seconds (a dialog of jalv.gtk3 swallows the request), then reaped, so nothing of it
# outlives the check.
stop() { # PID
  local i
  kill "$1" 2>/dev/null || true
  for i in $(seq 50); do
    alive "$1" || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Servers started in the background (jackd, Xvfb): stopped, last first, however the script ends.
BACKGROUND=()
cleanup() {
  local i
  for ((i = ${#BACKGROUND[@]} - 1; i >= 0; i--)); do stop "${BACKGROUND[i]}"; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Only our bundle and the vocabulary bundles of lv2-dev (core, atom, state, ...): nothing else installed on the
# machine takes part.
need dpkg dpkg
mkdir -p "$WORK/vocabulary"
for bundle in $(dpkg -L lv2-dev 2>/dev/null | grep -E '^/usr/lib/lv2/[^/]+\.lv2$'); do
  ln -sf "$bundle" "$WORK/vocabulary/"
done
[ -n "$(ls "$WORK/vocabulary")" ] || { echo "FAIL: no LV2 vocabulary bundles: install the Debian package lv2-dev" >&2; exit 1; }
export LV2_PATH="$WORK/vocabulary:$LV2_BUNDLE_PARENT"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
mkdir -p "$HOME"

# Runs an outside host; under a sanitizer build our plug-in needs its runtime loaded first.
host() {
  if [ -n "${GROLT_LV2_PRELOAD:-}" ]; then
    LD_PRELOAD="$GROLT_LV2_PRELOAD" ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" "$@"
  else
    "$@"
  fi
}

# Runs an outside host as host() does, killed when it takes longer than SECONDS.
bounded_host() { # SECONDS COMMAND...
  local seconds=$1
  shift
  if [ -n "${GROLT_LV2_PRELOAD:-}" ]; then
    timeout -k 5 "$seconds" env LD_PRELOAD="$GROLT_LV2_PRELOAD" ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" "$@"
  else
    timeout -k 5 "$seconds" "$@"
  fi
}

# The ports of a plug-in as lv2info shows them, one line each, tab-separated:
# index, direction (in/out), type (control/audio), symbol, minimum, maximum, default, properties.
ports() {
  host lv2info "$1" | awk '
    function flush() { if (idx != "") printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", idx, dir, type, sym, mn, mx, df, props }
    /^\tPort [0-9]+:/ { flush(); idx = $2; sub(":", "", idx); dir = ""; type = ""; sym = ""; mn = "-"; mx = "-"; df = "-"; props = ""; inprops = 0; next }
    idx == "" { next }
    /^\t\t[A-Za-z][A-Za-z ]*:/ { inprops = 0 }
    /InputPort$/ { dir = "in" } /OutputPort$/ { dir = "out" }
    /#ControlPort$/ { type = "control" } /#AudioPort$/ { type = "audio" }
    /^\t\tSymbol:/ { sym = $2 }
    /^\t\tMinimum:/ { mn = $2 } /^\t\tMaximum:/ { mx = $2 } /^\t\tDefault:/ { df = $2 }
    /^\t\tProperties:/ { inprops = 1; p = $2; sub(/.*#/, "", p); props = p; next }
    inprops && /^\t\t +[^ ]/ { p = $1; sub(/.*#/, "", p); props = props "," p }
    END { flush() }'
}

# A case is a list of SYMBOL=VALUE control settings: the parameters' normalized values, the
# symbols their identifiers, "enabled" its port value. Hosts get them as port values, in the
# parameters' units, and grolt the values the plug-in then holds, both from the port mapping
# itself (grolt-lv2-ttl --convert). A setting for a port the variant lacks (the mono plug-in's
# link switch) is dropped.
convert_case() { # CHANNELS SETTINGS ports|controls|grolt
  : "${GROLT_LV2_TTL:?}"
  "$GROLT_LV2_TTL" --module "$BUNDLE/Grolt-S.aaxplugin" --channels "$1" --convert "$2" --print "$3"
}
channels_of_uri() { [ "$1" = "$URI_MONO" ] || [ "$1" = "$URI_MONO_SC" ] && echo 1 || echo 2; }
# The case as port values, "SYMBOL=VALUE ...".
in_units() { # URI SETTINGS
  convert_case "$(channels_of_uri "$1")" "$2" ports
}
# grolt's --set arguments for the case.
grolt_args() { # SETTINGS CHANNELS
  convert_case "${2:-2}" "$1" grolt
}
# Channels of a WAV file as lv2-signal writes them (the format chunk right after the header).
wav_channels() { # FILE
  od -An -tu2 -j22 -N2 "$1" | tr -d '[:space:]'
}

# The test programme: 1.5 s of mono and of stereo at 48 kHz.
make_signals() {
  "$LV2_SIGNAL" "$WORK/mono.wav" 1 48000 72000
  "$LV2_SIGNAL" "$WORK/stereo.wav" 2 48000 72000
}

# grolt render's answer for a case, with the chain's latency left in as an LV2 host without
# compensation gets it (a bypassed render included: the cross-fade's dry signal is delayed to match).
reference() { # IN OUT SETTINGS
  # shellcheck disable=SC2046
  "$GROLT" render "$1" "$2" --no-progress --raw-latency $(grolt_args "$3" "$(wav_channels "$1")") >/dev/null
}

PASSED=0
FAILED=0

# The one way a check records a result.
pass() { # NAME
  PASSED=$((PASSED + 1))
  echo "ok   $1"
}

fail() { # NAME [LOG]
  FAILED=$((FAILED + 1))
  echo "FAIL $1"
  if [ -n "${2:-}" ] && [ -f "$2" ]; then sed 's/^/     /' "$2"; fi
  return 0
}

# A host's render against grolt's, sample for sample.
check() { # NAME REFERENCE OUTPUT SHIFT
  if "$LV2_COMPARE" --shift "$4" "$2" "$3" >"$WORK/compare.log" 2>&1; then
    pass "$1"
  else
    fail "$1" "$WORK/compare.log"
  fi
}

finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" = 0 ]
}

# Settings every host renders: the defaults, two sets that move every switch, and a bypass.
CASES=(
  ""
  "Gain=0.75 Hot=0.35 HSw=1 Ratio=1 Atk=0.25 Rls=0.2 LinkSw=1"
  "Gain=0.55 Atk=0.7 Rls=0.6 Ratio=0.14285715 HP=1 Band=1 UK=1 Mix=0.2 Volume=0.45 Hot=0.05"
  "enabled=0 Gain=0.75 Ratio=1"
)

# "SYMBOL VALUE KIND" for every control input of the plug-in, in index order: the case's
# values over the defaults, as port values; KIND is 1 for a toggle, 2 for an integer, else 0.
all_controls() { # URI SETTINGS
  convert_case "$(channels_of_uri "$1")" "$2" controls
}

# A case as port indices, "INDEX=VALUE ...", for hosts that set controls by index.
port_settings() { # URI SETTINGS
  local index dir type symbol rest setting out=""
  ports "$1" >"$WORK/ports.tsv"
  for setting in $(in_units "$1" "$2"); do
    while IFS=$'\t' read -r index dir type symbol rest; do
      [ "$symbol" = "${setting%%=*}" ] && out="$out $index=${setting#*=}"
    done <"$WORK/ports.tsv"
  done
  echo "$out"
}

# Do the control values a host reports ("SYMBOL VALUE" lines in ACTUAL) equal the case's port
# values, every control input of it, within the six decimals hosts print?
same_controls() { # URI SETTINGS ACTUAL
  all_controls "$1" "$2" | awk '
    NR == FNR { want[$1] = $2; order[++n] = $1; next }
    { got[$1] = $2 }
    END {
      for (i = 1; i <= n; i++) {
        s = order[i]
        if (!(s in got)) { print s ": missing"; bad = 1 }
        else {
          # Six decimals of a value in units, or a host rounding a single-precision one.
          tolerance = 1e-6 + 1e-6 * (want[s] < 0 ? -want[s] : want[s])
          if (want[s] - got[s] > tolerance || got[s] - want[s] > tolerance) { print s ": expected " want[s] ", got " got[s]; bad = 1 }
        }
      }
      exit bad
    }' - "$3"
}

# The chunk grolt saves for a case: the bytes an LV2 host must get from the plug-in's state.
# With "raw", SETTINGS are parameter values as a preset's chunk holds them, given to grolt as
# they are.
reference_chunk() { # CHANNELS SETTINGS OUT [raw]
  local args
  [ -f "$WORK/short-$1.wav" ] || "$LV2_SIGNAL" "$WORK/short-$1.wav" "$1" 48000 64
  if [ "${4:-}" = raw ]; then args=$(printf -- '--set %s ' $2); else args=$(grolt_args "$2" "$1"); fi
  # shellcheck disable=SC2086
  "$GROLT" render "$WORK/short-$1.wav" "$WORK/short-out.wav" --no-progress $args --save-chunk "$3" >/dev/null
}

# The chunk in a state a host saved (state.ttl as lilv writes it for jalv and Ardour), as bytes.
state_chunk() { # STATE_TTL OUT
  awk -v key="<${URI_PREFIX}chunk>" '
    index($0, key) { on = 1; $0 = substr($0, index($0, key) + length(key)) }
    on { text = text $0 }
    on && /\^\^xsd:base64Binary/ { found = 1; exit }
    END { if (!found) exit 1; sub(/\^\^xsd:base64Binary.*/, "", text); gsub(/["[:space:]]/, "", text); print text }' \
    "$1" | base64 -d >"$2"
}

# A copy of a saved state whose chunk is LITERAL instead (a Turtle literal: base64 data or
# anything else).
replace_chunk() { # STATE_TTL OUT LITERAL
  awk -v key="<${URI_PREFIX}chunk>" -v literal="$3" '
    !done && index($0, key) { on = 1; head = substr($0, 1, index($0, key) - 1) }
    on && /\^\^xsd:base64Binary/ { sub(/.*\^\^xsd:base64Binary/, ""); print head key " " literal $0; on = 0; done = 1; next }
    on { next }
    { print }
    END { exit !done }' "$1" >"$2"
}

# The control values in a state jalv saved, as "SYMBOL VALUE" lines.
state_ports() { # STATE_TTL
  awk '
    /lv2:symbol "/ { symbol = $0; sub(/.*lv2:symbol "/, "", symbol); sub(/".*/, "", symbol) }
    /pset:value / && symbol != "" { value = $0; sub(/.*pset:value /, "", value); sub(/[ ;\]].*/, "", value); print symbol, value; symbol = "" }' "$1"
}

# A JACK server of the check's own: dummy driver, a name no other run uses, no real-time
# scheduling (which root would otherwise ask for), and no client starts a server by itself.
# Clients get five seconds to answer, not half a second: a busy test machine is slow. JACK
# serves a few servers per machine at most; while other checks hold them all, this one waits
# for a free one (up to two minutes) instead of failing.
start_jack() {
  need jackd jackd2
  need jack_lsp jackd2
  export JACK_DEFAULT_SERVER="grolt-lv2-$$" JACK_NO_START_SERVER=1
  local pid i attempt
  for attempt in $(seq 120); do
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -t 5000 -d dummy -r 48000 -p 256 >"$WORK/jackd.log" 2>&1 &
    pid=$!
    for i in $(seq 100); do
      if timeout -k 1 2 jack_lsp >/dev/null 2>&1; then
        BACKGROUND+=("$pid")
        return 0
      fi
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid" || ! grep -q 'Too many servers' "$WORK/jackd.log"; then
      BACKGROUND+=("$pid")
      break
    fi
    wait "$pid" 2>/dev/null || true
    sleep 1
  done
  echo "FAIL: the JACK server did not start" >&2
  cat "$WORK/jackd.log" >&2
  exit 1
}

# An X server of the check's own on a free display, reachable through its local socket only.
# Further arguments go to Xvfb (-dpi 192 for a high-resolution screen).
start_x() { # [XVFB ARGS...]
  need Xvfb xvfb
  need xdotool xdotool
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1000x24 "$@" 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  local pid=$! i
  BACKGROUND+=("$pid")
  for i in $(seq 100); do
    if [ -s "$WORK/display" ]; then
      DISPLAY=":$(tr -d '[:space:]' <"$WORK/display")"
      export DISPLAY
      return 0
    fi
    alive "$pid" || break
    sleep 0.1
  done
  echo "FAIL: Xvfb did not start" >&2
  cat "$WORK/xvfb.log" >&2
  exit 1
}

# xdotool, given up after five seconds (--sync waits for the X server as long as it takes).
xdo() { timeout -k 1 5 xdotool "$@"; }

# Runs a query until it prints something (which it then echoes), for up to 15 s, while the
# process PID lives: a window the process is about to show, for example.
wait_for() { # PID QUERY...
  local pid=$1 i out
  shift
  for i in $(seq 150); do
    out=$("$@" 2>/dev/null) || true
    if [ -n "$out" ]; then
      echo "$out"
      return 0
    fi
    alive "$pid" || return 1
    sleep 0.1
  done
  return 1
}

# The first visible window whose name matches, once the process shows it.
first_window_named() { xdo search --onlyvisible --name "$1" | head -n 1; }
wait_window() { # PATTERN PID
  wait_for "$2" first_window_named "$1"
}

# Saves the state of a running jalv.gtk3 (process PID, main window WINDOW) into DIR through
# File > Save: Ctrl+S, the folder typed into the dialog, Return. Fails when no dialog opens.
save_dialog() { # WINDOW PID DIR
  local window=$1 pid=$2 dir=$3 dialog attempt i
  xdo windowfocus --sync "$window" key ctrl+s >/dev/null 2>&1 || true
  if ! dialog=$(wait_window '^Save State' "$pid"); then
    return 1
  fi
  # Without a window manager the dialog gets the focus from us. It takes keys only once it
  # has settled, and the completion of the typed path must settle before Return saves, so
  # give both time, and type the path again (replacing what is there) while the dialog stays
  # open.
  for attempt in 0.3 0.6 1 1.5; do
    xdo windowfocus --sync "$dialog" >/dev/null 2>&1 || true
    sleep "$attempt"
    xdo key ctrl+a >/dev/null 2>&1 || true
    xdo type --delay 5 "$dir" >/dev/null 2>&1 || true
    sleep "$attempt"
    xdo key Return >/dev/null 2>&1 || true
    for i in $(seq 15); do
      [ -s "$dir/state.ttl" ] && [ -s "$dir/manifest.ttl" ] && break 2
      sleep 0.1
    done
    xdo search --onlyvisible --name '^Save State' >/dev/null 2>&1 || break
  done
  for i in $(seq 50); do
    [ -s "$dir/state.ttl" ] && [ -s "$dir/manifest.ttl" ] && return 0
    sleep 0.1
  done
  return 1
}
