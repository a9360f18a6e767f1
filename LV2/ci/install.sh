#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# cmake --install puts a working bundle under <prefix>/lib/lv2: hosts find it there, and it
# renders like grolt render, with nothing of the build folder left to lean on.
#   install.sh CMAKE BUILD_DIR
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

cmake_command=${1:?cmake}
build_dir=${2:?build folder}
need lv2ls lilv-utils
need lv2apply lilv-utils

prefix="$WORK/prefix"
if ! "$cmake_command" --install "$build_dir" --component lv2 --prefix "$prefix" >"$WORK/install.log" 2>&1; then
  fail "cmake --install puts the bundle under the prefix" "$WORK/install.log"
  finish
  exit
fi
export LV2_PATH="$WORK/vocabulary:$prefix/lib/lv2"

listed() {
  host lv2ls >"$WORK/ls.txt"
  grep -qxF "$URI_MONO" "$WORK/ls.txt" && grep -qxF "$URI_STEREO" "$WORK/ls.txt"
}
if [ -f "$prefix/lib/lv2/grolt-s.lv2/grolt-s.so" ] && listed; then
  pass "installed under <prefix>/lib/lv2 and listed by lv2ls"
else
  find "$prefix" >"$WORK/found.txt"
  fail "the installed bundle is missing or not listed" "$WORK/found.txt"
fi

make_signals
settings="Gain=0.75 Hot=0.35 HSw=1 Ratio=1"
reference "$WORK/stereo.wav" "$WORK/ref.wav" "$settings"
args=()
for setting in $(in_units "$URI_STEREO" "$settings"); do args+=(-c "${setting%%=*}" "${setting#*=}"); done
if host lv2apply -i "$WORK/stereo.wav" -o "$WORK/out.wav" "${args[@]}" "$URI_STEREO" >"$WORK/host.log" 2>&1; then
  check "the installed stereo plug-in renders like grolt render" "$WORK/ref.wav" "$WORK/out.wav" 0
else
  fail "lv2apply could not run the installed plug-in" "$WORK/host.log"
fi
finish
