# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# bash completion for grolt. The commands and options come from grolt's own help when asked,
# so they are always those of the grolt installed.

# The names under "Subcommands:" and the options of a help text.
_grolt_help_words() {
  awk '
    /^Subcommands:/ { inside = 1; next }
    inside && /^  [a-z]/ { print $1; next }
    /^[^ ]/ { inside = 0 }
    /^  +-/ {
      n = split($1, names, ",")
      for (i = 1; i <= n; i++) if (names[i] ~ /^-/) print names[i]
    }'
}

_grolt() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local grolt=${COMP_WORDS[0]} words=() i word
  # The command words typed so far (grolt's own options and their values left out).
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --plugin) ((i++)) ;;
      -*) ;;
      *) if [ ${#words[@]} -lt 2 ]; then words+=("$word"); fi ;;
    esac
  done
  case $prev in
    --plugin | --load-chunk | --save-chunk | --taps | --sidechain | --paste | --plot | --audio | -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --preset)
      COMPREPLY=($(compgen -W "$("$grolt" preset list 2>/dev/null | awk '{print $1}')" -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "pcm16 pcm24 pcm32 float double" -- "$cur"))
      return
      ;;
  esac
  local help
  if [ ${#words[@]} -eq 0 ]; then
    help=$("$grolt" help 2>/dev/null)
  elif [ "${words[0]}" = help ]; then
    COMPREPLY=($(compgen -W "$("$grolt" help 2>/dev/null | _grolt_help_words | grep -v '^-')" -- "$cur"))
    return
  else
    help=$("$grolt" "${words[@]}" --help 2>/dev/null)
  fi
  local candidates
  candidates=$(printf '%s\n' "$help" | _grolt_help_words)
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(printf '%s\n' "$candidates" | grep '^-')" -- "$cur"))
  elif printf '%s\n' "$help" | grep -q '^Subcommands:'; then
    COMPREPLY=($(compgen -W "$(printf '%s\n' "$candidates" | grep -v '^-')" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _grolt grolt
