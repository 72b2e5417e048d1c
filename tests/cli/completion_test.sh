#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of zelvano-cli offers its commands, every option each command's
# --help lists, profile names and numbers, standard ids and encodings; the zsh completion
# is valid zsh and knows the same options. Run with the built zelvano-cli first in PATH and
# no settings store (the built-in profiles), then a store whose slot names hold spaces.
set -uo pipefail
cli=$1
completions=$2
named_slots_store=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$(dirname "$cli"):$PATH" HOME=$scratch ZELVANO_REGISTRY=$scratch/registry.db XDG_CONFIG_HOME=$scratch
unset ZELVANO_STANDARDS

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# What completing the words typed so far offers (the last word is the one being typed).
offers() {
  COMP_WORDS=(zelvano-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _zelvano_cli zelvano-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}

expect() { # expect WORD-OFFERED WORDS...
  local want=$1
  shift
  local offered
  offered=$(offers "$@")
  grep -qxF -- "$want" <<<"$offered" || fail "completing '$*' does not offer '$want' (offers: ${offered//$'\n'/ })"
}

refuse() { # refuse WORD-NOT-OFFERED WORDS...
  local unwanted=$1
  shift
  local offered
  offered=$(offers "$@")
  ! grep -qxF -- "$unwanted" <<<"$offered" || fail "completing '$*' offers '$unwanted'"
}

# Option names in a command's --help.
help_options() {
  "$cli" "$@" --help | grep -oE '^  -[-a-z0-9]+(,--[-a-z0-9]+)?' | tr ',' '\n' | sed 's/^ *//'
}

check_bash() {
  complete -p zelvano-cli | grep -q -- '-F _zelvano_cli' || fail "no completion function for zelvano-cli"
  for command in convert profiles standards translate-files --version; do
    expect "$command" ""
  done
  expect convert co
  expect translate-files tr
  refuse profiles co
  for command in convert translate-files "profiles show" "profiles export" "profiles import" standards; do
    # shellcheck disable=SC2086
    for option in $(help_options $command); do
      expect "$option" $command "${option:0:2}"
    done
  done
  expect --mp3-tag-v1 translate-files . --mp3
  expect --mp3-tag-v2 translate-files . --mp3
  expect Standard convert -p St
  expect GOST convert --profile ""
  expect 10 convert -p ""
  expect iso9 convert --standard is
  expect sr-latin convert --standard sr
  expect bgn-pcgn profiles import --standard ""
  expect KOI8-R convert -f KOI8-
  expect CP1251 convert --from-code CP125
  expect ignore-text profiles show --view ig
  expect all profiles show ""
  expect show profiles ""
  expect import profiles im
  : >"$scratch/notes.txt"
  expect "$scratch/notes.txt" convert "$scratch/no"
  expect "$scratch/notes.txt" convert -o "$scratch/no"
  # Slot names with spaces and Cyrillic letters come whole.
  "$named_slots_store" "$scratch/named.db" || fail "cannot write a store with named slots"
  ZELVANO_REGISTRY=$scratch/named.db expect "Мой профиль" convert -p Мо
  ZELVANO_REGISTRY=$scratch/named.db expect "Keys: mine" profiles show K
  ZELVANO_REGISTRY=$scratch/named.db refuse "Мой" convert -p ""
}

# shellcheck source=/dev/null
source "$completions/zelvano-cli.bash"
check_bash
# With bash-completion's helpers loaded, as in an interactive shell.
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
  # shellcheck source=/dev/null
  source /usr/share/bash-completion/bash_completion
  source "$completions/zelvano-cli.bash"
  check_bash
fi

if command -v zsh >/dev/null; then
  zsh -n "$completions/_zelvano-cli" || fail "_zelvano-cli is not valid zsh"
  head -1 "$completions/_zelvano-cli" | grep -qx '#compdef zelvano-cli' || fail "_zelvano-cli lacks its #compdef line"
  for command in convert translate-files "profiles show" "profiles export" "profiles import"; do
    # shellcheck disable=SC2086
    for option in $(help_options $command); do
      grep -qE -- "(^|[^-a-z0-9])$option([^-a-z0-9]|$)" "$completions/_zelvano-cli" ||
        fail "_zelvano-cli does not know $command $option"
    done
  done
else
  echo "zsh is not installed: its completion is not checked" >&2
fi

if ((failures)); then
  echo "$failures completion checks failed" >&2
  exit 1
fi
echo "completion: all checks passed"
