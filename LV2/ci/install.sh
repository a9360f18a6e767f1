#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# cmake --install puts everything a user runs under the prefix, inside DESTDIR and nowhere else;
# the installation still works after it is moved: its grolt finds its module and renders what
# the build's grolt renders, LV2 hosts list and run its bundle, and bash and zsh complete
# grolt's commands from it.
#   install.sh CMAKE BUILD_DIR
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$HERE/common.sh"

cmake_command=${1:?cmake}
build_dir=${2:?build folder}
need lv2ls lilv-utils
need lv2apply lilv-utils
need zsh zsh

destdir="$WORK/dest"
if ! DESTDIR="$destdir" "$cmake_command" --install "$build_dir" --prefix /opt/grolt-s >"$WORK/install.log" 2>&1; then
  fail "cmake --install with DESTDIR" "$WORK/install.log"
  finish
  exit
fi
(cd "$destdir" && find . -type f -o -type l | sort) >"$WORK/found.txt"
outside=$(grep -v '^\./opt/grolt-s/' "$WORK/found.txt" || true)
if [ -z "$outside" ]; then
  pass "everything is installed inside DESTDIR under the prefix"
else
  fail "files installed outside the prefix: $outside" "$WORK/found.txt"
fi
missing=""
for file in bin/grolt lib/grolt-s/Grolt-S.aaxplugin/Contents/Info.plist lib/lv2/grolt-s.lv2/manifest.ttl \
  lib/lv2/grolt-s.lv2/grolt-s.so lib/lv2/grolt-s.lv2/grolt-s-ui.so share/man/man1/grolt.1 \
  share/bash-completion/completions/grolt share/zsh/site-functions/_grolt \
  share/doc/grolt-s/README.md share/doc/grolt-s/LICENSE share/doc/grolt-s/CHANGELOG.md; do
  grep -qxF "./opt/grolt-s/$file" "$WORK/found.txt" || missing="$missing $file"
done
if [ -z "$missing" ]; then pass "the program, its module, the bundle, the manual, completion and the docs"; else
  fail "missing from the installation:$missing" "$WORK/found.txt"; fi

# Moved away from where it was installed, as an unpacked or relocated tree is.
prefix="$WORK/moved"
mv "$destdir/opt/grolt-s" "$prefix"
rm -rf "$destdir"

make_signals
settings="Gain=0.75 Hot=0.35 HSw=1 Ratio=1"
reference "$WORK/stereo.wav" "$WORK/ref.wav" "$settings"
# shellcheck disable=SC2046
if (cd "$WORK" && "$prefix/bin/grolt" render stereo.wav moved.wav --no-progress --raw-latency \
  $(grolt_args "$settings" 2)) >"$WORK/grolt.log" 2>&1; then
  check "the moved grolt finds its module and renders like the build's" "$WORK/ref.wav" "$WORK/moved.wav" 0
else
  fail "the moved grolt does not render" "$WORK/grolt.log"
fi

export LV2_PATH="$WORK/vocabulary:$prefix/lib/lv2"
listed() {
  host lv2ls >"$WORK/ls.txt"
  grep -qxF "$URI_MONO" "$WORK/ls.txt" && grep -qxF "$URI_STEREO" "$WORK/ls.txt"
}
if listed; then pass "lv2ls lists the moved bundle"; else fail "lv2ls does not list the moved bundle" "$WORK/ls.txt"; fi
args=()
for setting in $(in_units "$URI_STEREO" "$settings"); do args+=(-c "${setting%%=*}" "${setting#*=}"); done
if host lv2apply -i "$WORK/stereo.wav" -o "$WORK/out.wav" "${args[@]}" "$URI_STEREO" >"$WORK/host.log" 2>&1; then
  check "the moved stereo plug-in renders like grolt render" "$WORK/ref.wav" "$WORK/out.wav" 0
else
  fail "lv2apply could not run the moved plug-in" "$WORK/host.log"
fi

# What bash offers after "grolt " and "grolt render --bl", asked of the installed grolt.
completes() { # WORDS... EXPECTED
  local expected=${*: -1}
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _grolt; printf "%s\n" "${COMPREPLY[@]}"' \
    completion "$prefix/share/bash-completion/completions/grolt" "${@:1:$#-1}" >"$WORK/complete.txt" 2>&1 &&
    grep -qxF -- "$expected" "$WORK/complete.txt"
}
if completes "$prefix/bin/grolt" "" render && completes "$prefix/bin/grolt" preset "" copy &&
  completes "$prefix/bin/grolt" render --bl --block; then
  pass "bash completes commands, subcommands and options from the installed grolt"
else
  fail "bash completion" "$WORK/complete.txt"
fi
# The same of zsh, its completion function run with the words typed and stand-ins for what
# zsh's completion system would do with the candidates.
zsh_completes() { # WORDS... EXPECTED
  local expected=${*: -1}
  zsh -c 'compadd() { local a; for a; do [[ $a == -- ]] || print -r -- $a; done }; _files() { print FILES; }
    words=("${@:2}"); CURRENT=$#words; source "$1"' \
    zsh "$prefix/share/zsh/site-functions/_grolt" "${@:1:$#-1}" >"$WORK/complete.txt" 2>&1 &&
    grep -qxF -- "$expected" "$WORK/complete.txt"
}
if zsh_completes "$prefix/bin/grolt" "" render && zsh_completes "$prefix/bin/grolt" preset "" copy &&
  zsh_completes "$prefix/bin/grolt" render --bl --block && zsh_completes "$prefix/bin/grolt" render "" FILES; then
  pass "zsh completes commands, subcommands, options and files from the installed grolt"
else
  fail "zsh completion" "$WORK/complete.txt"
fi
finish
