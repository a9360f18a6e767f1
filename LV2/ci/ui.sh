#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The plug-in's own editor as an LV2 UI, in real hosts on an X server of the check's own.
#   ui.sh lifetime|pictures|live
# lifetime  lv2-ui-host opens and closes the UI 100 times on one instance, two at once 50
#           times and once with its host window destroyed first, at 1x and 2x: no X error,
#           no thread left, resident memory flat (the figures are printed); given the host's
#           ui:scaleFactor 2, or no option and GDK_SCALE=2 on a 96 dpi screen, the window
#           equals grolt editor --scale 2.
# pictures  jalv.gtk3 shows our UI, not its sliders: a capture of our window equals grolt
#           editor's picture for the same values pixel for pixel, at 1x and (on a 192 dpi
#           screen) 2x; a preset chosen from jalv's menu moves the knobs to its values.
# live      on a JACK server of the check's own: a drag on the Gain knob reaches the host (the
#           state it saves holds the new value), and so do a wheel notch on it (a tenth of its
#           range) and a Ctrl-notch (a hundredth); resting on the knob shows a tooltip
#           window named with the value in dB, gone once the pointer leaves the knob; with a
#           tone through the plug-in the
#           gain-reduction LEDs light; with "Auto" on a Gain drag moves Volume on its port;
#           jalv quits with the UI open without an X error.
# clipboard the editor's Copy puts on the desktop's CLIPBOARD exactly what grolt preset copy
#           prints for the same values (read back with xclip), also for values between the
#           ports' positions (the Ratio's default); text put there with xclip is
#           what Paste takes: a Copy after it gives that text back.
# Needs LV2_UI_HOST (lv2-ui-host) besides what common.sh lists.
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

# The pictures are checked at the scales the checks choose, whatever the desktop running them asks.
unset GDK_SCALE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

part=${1:?lifetime, pictures, live or clipboard}
case "$part" in lifetime | pictures | live | clipboard) ;; *) echo "unknown part $part" >&2; exit 2 ;; esac
if [ -n "${GROLT_LV2_PRELOAD:-}" ] && [ "$part" != lifetime ]; then
  # GTK hangs in its start-up with the sanitizer runtimes preloaded (see jalv.sh).
  echo "note: sanitizer runtimes preloaded: jalv.gtk3 does not start with them, skipped"
  exit 77
fi
need xwininfo x11-utils
need import imagemagick
need compare imagemagick

# The editor at 1x: its size, the Gain knob's middle, and the two gain-reduction meters
# (an ImageMagick crop).
EDITOR_SIZE=760x400
GAIN_X=64
GAIN_Y=120
METERS=324x46+178+276
# The middles of the Copy and Paste buttons.
COPY_X=243
PASTE_X=373
PRESET_Y=375

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$WORK/runtime" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Our window in the host's: the innermost unnamed window of the editor's size.
innermost_unnamed() { # SIZE
  xwininfo -root -tree | awk -v size="$1+0+0" '/has no name/ && index($0, " " size " ") { w = $1 } END { print w }'
}
ui_window() { # SIZE PID
  wait_for "$2" innermost_unnamed "$1"
}

# The number of pixels that differ between two pictures, colour only.
differing() { # A B
  convert "$1" -alpha off "$WORK/a.ppm" && convert "$2" -alpha off "$WORK/b.ppm" &&
    { compare -metric AE "$WORK/a.ppm" "$WORK/b.ppm" null: 2>&1 || true; } | awk '{ print int($1) }'
}

# Captures WINDOW until the picture stops changing (the first idle calls draw it), into OUT.
capture() { # WINDOW OUT
  local i
  import -window "$1" "$2.previous.png" 2>/dev/null || true
  for i in $(seq 50); do
    sleep 0.1
    import -window "$1" "$2" 2>/dev/null || continue
    [ "$(differing "$2.previous.png" "$2")" = 0 ] && return 0
    cp "$2" "$2.previous.png"
  done
  return 0
}

JALV_PID=""
# Starts jalv.gtk3 with our UI and waits for our window: its id in $UI_WINDOW, the main
# window's in $MAIN_WINDOW.
start_jalv() { # NAME SIZE [JALV.GTK3 ARGS...]
  local name=$1 size=$2 log="$WORK/jalv-$1.log"
  shift 2
  for _ in 1 2 3; do
    jalv.gtk3 --jack-name "grolt-$name" "$@" "$URI_STEREO" >"$log" 2>&1 &
    JALV_PID=$!
    BACKGROUND+=("$JALV_PID")
    if MAIN_WINDOW=$(wait_window '^Grolt-S' "$JALV_PID") && UI_WINDOW=$(ui_window "$size" "$JALV_PID"); then
      return 0
    fi
    stop "$JALV_PID"
    grep -q 'Failed to connect to audio system' "$log" || break
  done
  return 1
}

# Half a second of stereo silence at 48 kHz, 16 bits, written byte by byte.
silence_wav() { # OUT
  local bytes=96000
  le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
  {
    printf 'RIFF%b' "$(le32 $((36 + bytes)))"
    printf 'WAVEfmt %b\x01\x00\x02\x00%b%b\x04\x00\x10\x00' "$(le32 16)" "$(le32 48000)" "$(le32 192000)"
    printf 'data%b' "$(le32 $bytes)"
    head -c $bytes /dev/zero
  } >"$1"
}

# grolt editor's picture for a case, after half a second of silence: an open editor's meters
# have read "no reduction" by the time anyone looks.
reference_picture() { # OUT SCALE SETTINGS
  [ -f "$WORK/silence.wav" ] || silence_wav "$WORK/silence.wav"
  # shellcheck disable=SC2046
  "$GROLT" editor "$1" --audio "$WORK/silence.wav" --scale "$2" $(grolt_args "$3") >/dev/null
}

# jalv's -c arguments for a case (normalized values, given to jalv as port values in units).
control_args() { # SETTINGS
  local setting
  for setting in $(in_units "$URI_STEREO" "$1"); do echo "-c $setting"; done
}

# The port value in units of one normalized setting.
port_value() { # SETTING
  local converted
  converted=$(in_units "$URI_STEREO" "$1")
  echo "${converted#*=}"
}

# A left-button drag upwards on the Gain knob.
drag_gain() { # WINDOW POINTS
  xdo mousemove --window "$1" "$GAIN_X" "$GAIN_Y" mousedown 1 >/dev/null 2>&1
  local step
  for step in 1 2 3 4; do
    xdo mousemove --window "$1" "$GAIN_X" $((GAIN_Y - $2 * step / 4)) >/dev/null 2>&1
    sleep 0.05
  done
  xdo mouseup 1 >/dev/null 2>&1
}

# The value of a control in a saved state.
state_value() { # STATE_TTL SYMBOL
  state_ports "$1" | awk -v s="$2" '$1 == s { print $2 }'
}

# Saves jalv's state into DIR and checks one control's saved value against a bound
# (OPERATOR is awk's: '>' or '!=').
check_saved() { # DIR SYMBOL OPERATOR BOUND NAME JALV_LOG
  local value
  if ! save_dialog "$MAIN_WINDOW" "$JALV_PID" "$1"; then
    fail "$5: the state could not be saved" "$6"
    return
  fi
  value=$(state_value "$1/state.ttl" "$2")
  if awk -v v="$value" -v bound="$4" "BEGIN { exit !(v $3 bound) }"; then
    pass "$5 (saved $2 $value)"
  else
    fail "$5 (saved $2 $value)" "$1/state.ttl"
  fi
}

# A tone through the plug-in: jack_metro's beeps into both inputs.
start_tone() { # JALV_NAME
  need jack_metro jackd2
  need jack_connect jackd2
  jack_metro -b 120 -f 440 -a 0.9 -D 400 -n grolt-metro >"$WORK/metro.log" 2>&1 &
  BACKGROUND+=("$!")
  local i
  for i in $(seq 100); do
    timeout -k 1 2 jack_connect grolt-metro:120_bpm "$1:in_l" >/dev/null 2>&1 &&
      timeout -k 1 2 jack_connect grolt-metro:120_bpm "$1:in_r" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

case "$part" in
  lifetime)
    : "${LV2_UI_HOST:?}"
    start_x
    # The address sanitizer holds freed memory back, so there resident memory only gets printed.
    limit=2048
    [ -z "${GROLT_LV2_PRELOAD:-}" ] || limit=-1
    for scale in 1 2; do
      # Our own host, built like the UI: under the sanitizers it also looks for leaks at exit.
      if ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" "$LV2_UI_HOST" cycle --bundle "$BUNDLE" --count 100 \
        --scale "$scale" --max-growth "$limit" >"$WORK/cycle.log" 2>&1; then
        pass "lv2-ui-host at ${scale}x: $(cat "$WORK/cycle.log")"
      else
        fail "lv2-ui-host at ${scale}x: 100 opens, 50 pairs and a quit with the UI open" "$WORK/cycle.log"
      fi
    done
    [ -z "${GROLT_LV2_PRELOAD:-}" ] || { finish; exit; }
    # The host's ui:scaleFactor picks the scale: 2 gives grolt editor --scale 2's picture.
    "$LV2_UI_HOST" show --bundle "$BUNDLE" --scale 2 --seconds 60 >"$WORK/show.log" 2>&1 &
    pid=$!
    BACKGROUND+=("$pid")
    reference_picture "$WORK/want-option.png" 2 ""
    if window=$(ui_window 1520x800 "$pid"); then
      capture "$window" "$WORK/got-option.png"
      n=$(differing "$WORK/want-option.png" "$WORK/got-option.png")
      if [ "$n" = 0 ]; then
        pass "lv2-ui-host with ui:scaleFactor 2: the window equals grolt editor --scale 2"
      else
        echo "$n pixels differ" >>"$WORK/show.log"
        fail "lv2-ui-host with ui:scaleFactor 2: the window equals grolt editor --scale 2" "$WORK/show.log"
      fi
    else
      fail "lv2-ui-host with ui:scaleFactor 2: a window of 1520x800" "$WORK/show.log"
    fi
    stop "$pid"
    # Without the host's option the desktop's scale comes before the server's resolution.
    GDK_SCALE=2 "$LV2_UI_HOST" show --bundle "$BUNDLE" --seconds 60 >"$WORK/show-gdk.log" 2>&1 &
    pid=$!
    BACKGROUND+=("$pid")
    if window=$(ui_window 1520x800 "$pid"); then
      capture "$window" "$WORK/got-gdk.png"
      n=$(differing "$WORK/want-option.png" "$WORK/got-gdk.png")
      if [ "$n" = 0 ]; then
        pass "lv2-ui-host with GDK_SCALE=2: the window equals grolt editor --scale 2"
      else
        echo "$n pixels differ" >>"$WORK/show-gdk.log"
        fail "lv2-ui-host with GDK_SCALE=2: the window equals grolt editor --scale 2" "$WORK/show-gdk.log"
      fi
    else
      fail "lv2-ui-host with GDK_SCALE=2: a window of 1520x800" "$WORK/show-gdk.log"
    fi
    stop "$pid"
    ;;

  pictures)
    need jalv.gtk3 jalv
    start_jack
    SETTINGS="Gain=0.75 Atk=0.25 Rls=0.625 Hot=0.375 Ratio=1 HSw=1 LinkSw=1 Mix=0.125 ASw=1"
    for scale in 1 2; do
      if [ "$scale" = 2 ]; then
        # jalv.gtk3 gives no scale factor; the UI reads the screen's resolution instead.
        stop "$x_server"
        start_x -dpi 192
        size=1520x800
      else
        start_x
        size=$EDITOR_SIZE
      fi
      x_server=${BACKGROUND[-1]}
      reference_picture "$WORK/want-$scale.png" "$scale" "$SETTINGS"
      # shellcheck disable=SC2046
      if start_jalv "pictures-$scale" "$size" $(control_args "$SETTINGS"); then
        capture "$UI_WINDOW" "$WORK/got-$scale.png"
        n=$(differing "$WORK/want-$scale.png" "$WORK/got-$scale.png")
        if [ "$n" = 0 ]; then
          pass "jalv.gtk3 at ${scale}x: our window equals grolt editor's picture"
        else
          echo "$n pixels differ" >"$WORK/check.log"
          fail "jalv.gtk3 at ${scale}x: our window equals grolt editor's picture" "$WORK/check.log"
        fi
        if [ "$scale" = 1 ]; then
          # A preset from the Presets menu (the third entry: the first preset, in whatever order
          # jalv lists them) moves the knobs: the window then shows one preset's values.
          xdo mousemove --window "$MAIN_WINDOW" 60 12 click 1 >/dev/null 2>&1
          sleep 0.5
          xdo key Down Down Down Return >/dev/null 2>&1
          "$GROLT_LV2_TTL" --module "$BUNDLE/Grolt-S.aaxplugin" --list-presets >"$WORK/presets.tsv"
          matched=""
          for i in $(seq 30); do
            sleep 0.2
            import -window "$UI_WINDOW" "$WORK/preset.png" 2>/dev/null || continue
            while IFS=$'\t' read -r slug label values; do
              [ -f "$WORK/preset-$slug.png" ] || reference_picture "$WORK/preset-$slug.png" 1 "$values"
              [ "$(differing "$WORK/preset-$slug.png" "$WORK/preset.png")" = 0 ] && matched="$label"
            done <"$WORK/presets.tsv"
            [ -n "$matched" ] && break
          done
          if [ -n "$matched" ]; then
            pass "jalv.gtk3: choosing the preset $matched moves the knobs to its values"
          else
            fail "jalv.gtk3: a preset chosen from the menu moves the knobs to its values" "$WORK/jalv-pictures-1.log"
          fi
        fi
        stop "$JALV_PID"
      else
        fail "jalv.gtk3 at ${scale}x: shows our UI ($size)" "$WORK/jalv-pictures-$scale.log"
      fi
    done
    ;;

  live)
    need jalv.gtk3 jalv
    start_jack
    start_x
    # A drag on Gain reaches the host: the state it saves holds the new value.
    if start_jalv drag "$EDITOR_SIZE"; then
      # The tooltip names its text in the window's name.
      tooltip() { xwininfo -root -tree | grep -oE '"Gain [-+]?[0-9.]+ dB"' | head -n 1; }
      xdo mousemove --window "$UI_WINDOW" 400 20 >/dev/null 2>&1
      xdo mousemove --window "$UI_WINDOW" "$GAIN_X" "$GAIN_Y" >/dev/null 2>&1
      if shown=$(wait_for "$JALV_PID" tooltip); then
        xdo mousemove --window "$UI_WINDOW" 400 20 >/dev/null 2>&1
        for _ in $(seq 50); do [ -z "$(tooltip)" ] && break; sleep 0.1; done
        if [ -z "$(tooltip)" ]; then
          pass "jalv.gtk3: resting on Gain shows its value in units ($shown), gone on leaving it"
        else
          fail "jalv.gtk3: the tooltip goes when the pointer leaves the knob" "$WORK/jalv-drag.log"
        fi
      else
        fail "jalv.gtk3: resting on Gain shows a tooltip with its value in dB" "$WORK/jalv-drag.log"
      fi
      drag_gain "$UI_WINDOW" 40
      check_saved "$WORK/dragged" Gain '>' "$(port_value Gain=0.55)" \
        "jalv.gtk3: a drag on the Gain knob reaches the host" "$WORK/jalv-drag.log"
      # The wheel from where the drag left Gain: a notch up is a tenth of the range, a Ctrl-notch
      # a hundredth.
      dragged=$(state_value "$WORK/dragged/state.ttl" Gain)
      xdo mousemove --window "$UI_WINDOW" "$GAIN_X" "$GAIN_Y" click 4 >/dev/null 2>&1
      check_saved "$WORK/wheel" Gain '>' "$(awk -v g="$dragged" 'BEGIN { print g + 3.9 }')" \
        "jalv.gtk3: a wheel notch on the Gain knob writes a larger Gain" "$WORK/jalv-drag.log"
      notched=$(state_value "$WORK/wheel/state.ttl" Gain)
      xdo mousemove --window "$UI_WINDOW" "$GAIN_X" "$GAIN_Y" keydown Control_L click 4 keyup Control_L >/dev/null 2>&1
      check_saved "$WORK/fine" Gain '>' "$(awk -v g="$notched" 'BEGIN { print g + 0.3 }')" \
        "jalv.gtk3: a Ctrl-notch moves Gain too" "$WORK/jalv-drag.log"
      check_saved "$WORK/fine" Gain '<' "$(awk -v g="$notched" 'BEGIN { print g + 0.5 }')" \
        "jalv.gtk3: a Ctrl-notch is the fine step (a hundredth of the range)" "$WORK/jalv-drag.log"
      # Quitting with the UI open: no X error, no crash.
      kill "$JALV_PID" 2>/dev/null || true
      status=0
      for i in $(seq 100); do alive "$JALV_PID" || break; sleep 0.1; done
      wait "$JALV_PID" 2>/dev/null || status=$?
      if [ "$status" = 0 ] && ! grep -qiE 'X Error|BadWindow|Segmentation|Aborted' "$WORK/jalv-drag.log"; then
        pass "jalv.gtk3 quits with the UI open, cleanly"
      else
        echo "exit status $status" >>"$WORK/jalv-drag.log"
        fail "jalv.gtk3 quits with the UI open, cleanly" "$WORK/jalv-drag.log"
      fi
    else
      fail "jalv.gtk3 shows our UI" "$WORK/jalv-drag.log"
    fi

    # A tone through the plug-in lights the gain-reduction LEDs; with "Auto" on, a Gain drag
    # moves Volume on its port.
    reference_picture "$WORK/silent.png" 1 "Gain=0.9 ASw=1"
    if start_jalv tone "$EDITOR_SIZE" $(control_args "Gain=0.9 ASw=1") && start_tone grolt-tone; then
      lit=""
      for _ in $(seq 100); do
        import -window "$UI_WINDOW" "$WORK/lit.png" 2>/dev/null || continue
        convert "$WORK/silent.png" -crop "$METERS" +repage "$WORK/silent-meters.png"
        convert "$WORK/lit.png" -crop "$METERS" +repage "$WORK/lit-meters.png"
        n=$(differing "$WORK/silent-meters.png" "$WORK/lit-meters.png")
        [ "$n" -gt 0 ] && { lit=$n; break; }
        sleep 0.1
      done
      if [ -n "$lit" ]; then
        pass "jalv.gtk3: with a tone through the plug-in the gain-reduction LEDs light ($lit pixels changed)"
      else
        fail "jalv.gtk3: with a tone through the plug-in the gain-reduction LEDs light" "$WORK/jalv-tone.log"
      fi
      drag_gain "$UI_WINDOW" -30
      check_saved "$WORK/auto" Volume '!=' "$(port_value Volume=0.5)" \
        "jalv.gtk3: with Auto on, a Gain drag moves Volume on its port" "$WORK/jalv-tone.log"
      stop "$JALV_PID"
    else
      fail "jalv.gtk3 with a tone through it" "$WORK/jalv-tone.log"
    fi
    ;;

  clipboard)
    need jalv.gtk3 jalv
    need xclip xclip
    start_jack
    start_x
    # Ratio 0.5 lies between two of the port's curve numbers' values: the host's port value at open
    # must leave it as it is.
    SETTINGS="Gain=0.75 Atk=0.25 Rls=0.625 Hot=0.375 Ratio=0.5 HSw=1 LinkSw=1 Mix=0.125"
    OTHER="Gain=0.25 Volume=0.625 HP=1 Band=1 Atk=0.75 UK=1 Ratio=0 Mix=0.5 ASw=1"
    # grolt ends its text with a line feed the clipboard does not have.
    # shellcheck disable=SC2046
    "$GROLT" preset copy $(grolt_args "$SETTINGS") | head -c -1 >"$WORK/want.txt"
    # shellcheck disable=SC2046
    "$GROLT" preset copy $(grolt_args "$OTHER") | head -c -1 >"$WORK/other.txt"
    # Waits until xclip reads the file's text from the clipboard.
    clipboard_holds() { # FILE
      local i
      for i in $(seq 50); do
        timeout -k 1 5 xclip -o -selection clipboard >"$WORK/got.txt" 2>/dev/null && cmp -s "$1" "$WORK/got.txt" && return 0
        sleep 0.1
      done
      return 1
    }
    # shellcheck disable=SC2046
    if start_jalv clipboard "$EDITOR_SIZE" $(control_args "$SETTINGS"); then
      xdo mousemove --window "$UI_WINDOW" "$COPY_X" "$PRESET_Y" click 1 >/dev/null 2>&1
      if clipboard_holds "$WORK/want.txt"; then
        pass "jalv.gtk3: Copy puts grolt preset copy's text on the desktop's clipboard"
      else
        diff "$WORK/want.txt" "$WORK/got.txt" >"$WORK/check.log" 2>&1
        fail "jalv.gtk3: Copy puts grolt preset copy's text on the desktop's clipboard" "$WORK/check.log"
      fi
      xclip -i -selection clipboard -quiet <"$WORK/other.txt" >/dev/null 2>&1 &
      BACKGROUND+=("$!")
      clipboard_holds "$WORK/other.txt" || true
      xdo mousemove --window "$UI_WINDOW" "$PASTE_X" "$PRESET_Y" click 1 >/dev/null 2>&1
      # Copy again until the pasted values are what it copies (the window handles the clicks
      # at its host's idle calls).
      pasted=""
      for _ in $(seq 30); do
        xdo mousemove --window "$UI_WINDOW" "$COPY_X" "$PRESET_Y" click 1 >/dev/null 2>&1
        timeout -k 1 5 xclip -o -selection clipboard >"$WORK/got.txt" 2>/dev/null &&
          cmp -s "$WORK/other.txt" "$WORK/got.txt" && { pasted=1; break; }
        sleep 0.2
      done
      if [ -n "$pasted" ]; then
        pass "jalv.gtk3: Paste takes another program's text (a Copy after it gives the same text)"
      else
        diff "$WORK/other.txt" "$WORK/got.txt" >"$WORK/check.log" 2>&1
        fail "jalv.gtk3: Paste takes another program's text (a Copy after it gives the same text)" "$WORK/check.log"
      fi
      stop "$JALV_PID"
    else
      fail "jalv.gtk3 shows our UI" "$WORK/jalv-clipboard.log"
    fi
    ;;
esac
finish
