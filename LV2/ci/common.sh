# Shared set-up of the LV2 host checks. Expects in the environment:
#   GROLT               the grolt tool
#   LV2_BUNDLE_PARENT   the folder that holds grolt-s.lv2
#   LV2_SIGNAL          lv2-signal (writes the test programme)
#   LV2_COMPARE         lv2-compare (compares sound files sample for sample)
#   GROLT_LV2_PRELOAD   optional: sanitizer runtimes to preload into hosts that were not built with them
set -euo pipefail

: "${LV2_BUNDLE_PARENT:?}"
BUNDLE="$LV2_BUNDLE_PARENT/grolt-s.lv2"
URI_BASE="https://orvane.example/plugins/grolt-s"
URI_MONO="$URI_BASE#mono"
URI_STEREO="$URI_BASE#stereo"

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is missing: install the Debian package $2" >&2; exit 1; }
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/grolt-lv2.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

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

# The ports of a plug-in as lv2info shows them, one line each, tab-separated:
# index, direction (in/out), type (control/audio), symbol, minimum, maximum, default, properties.
ports() {
  host lv2info "$1" | awk '
    function flush() { if (idx != "") printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", idx, dir, type, sym, mn, mx, df, props }
    /^\tPort [0-9]+:/ { flush(); idx = $2; sub(":", "", idx); dir = ""; type = ""; sym = ""; mn = "-"; mx = "-"; df = "-"; props = ""; inprops = 0; next }
    idx == "" { next }
    /^\t\t[A-Za-z ]+:/ { inprops = 0 }
    /InputPort$/ { dir = "in" } /OutputPort$/ { dir = "out" }
    /#ControlPort$/ { type = "control" } /#AudioPort$/ { type = "audio" }
    /^\t\tSymbol:/ { sym = $2 }
    /^\t\tMinimum:/ { mn = $2 } /^\t\tMaximum:/ { mx = $2 } /^\t\tDefault:/ { df = $2 }
    /^\t\tProperties:/ { inprops = 1; p = $2; sub(/.*#/, "", p); props = p; next }
    inprops && /^\t\t +[^ ]/ { p = $1; sub(/.*#/, "", p); props = props "," p }
    END { flush() }'
}

# A case is a list of SYMBOL=VALUE control settings.
# grolt's --set arguments for it: the symbols are the parameter identifiers, and "enabled"
# is the master bypass the other way round.
grolt_args() {
  local setting symbol value
  for setting in $1; do
    symbol=${setting%%=*}
    value=${setting#*=}
    if [ "$symbol" = enabled ]; then
      if [ "$value" = 0 ]; then echo "--set MasterBypassID=1"; else echo "--set MasterBypassID=0"; fi
    else
      echo "--set $symbol=$value"
    fi
  done
}

# The chain's latency: a bypassed render is the input one sample late, where grolt's is the input itself.
shift_for() {
  case " $1 " in *" enabled=0 "*) echo 1 ;; *) echo 0 ;; esac
}

# The test programme: 1.5 s of mono and of stereo at 48 kHz.
make_signals() {
  "$LV2_SIGNAL" "$WORK/mono.wav" 1 48000 72000
  "$LV2_SIGNAL" "$WORK/stereo.wav" 2 48000 72000
}

# grolt render's answer for a case.
reference() { # IN OUT SETTINGS
  # shellcheck disable=SC2046
  "$GROLT" render "$1" "$2" --no-progress $(grolt_args "$3") >/dev/null
}

PASSED=0
FAILED=0
check() { # NAME REFERENCE OUTPUT SHIFT
  if "$LV2_COMPARE" --shift "$4" "$2" "$3" >"$WORK/compare.log" 2>&1; then
    PASSED=$((PASSED + 1))
    echo "ok   $1"
  else
    FAILED=$((FAILED + 1))
    echo "FAIL $1"
    sed 's/^/     /' "$WORK/compare.log"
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
