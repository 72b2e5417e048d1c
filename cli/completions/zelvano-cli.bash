# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for zelvano-cli: commands, their options, profile slot names and numbers,
# standard ids, encodings and files.

_zelvano_cli_profiles() {
    # Slot names as the settings store holds them, and the numbers 1 to 10. A name may hold
    # spaces and any letters: it runs from the slot number to the two spaces that end the
    # padded column.
    zelvano-cli profiles 2>/dev/null | sed -nE '/^ ?[0-9]+  /{s/^ ?[0-9]+  //; s/  .*//; p}'
    printf '%s\n' 1 2 3 4 5 6 7 8 9 10
}

_zelvano_cli_standards() {
    zelvano-cli standards 2>/dev/null | awk '/^[^ ]/ { print $1 }'
}

_zelvano_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local command="" sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        -*) ;;
        *)
            if [[ -z $command ]]; then
                command=${words[i]}
            elif [[ $command == profiles && -z $sub ]]; then
                sub=${words[i]}
            fi
            ;;
        esac
    done

    local IFS=$'\n'
    case $prev in
    -p | --profile)
        COMPREPLY=($(compgen -W "$(_zelvano_cli_profiles)" -- "$cur"))
        return
        ;;
    --standard)
        COMPREPLY=($(compgen -W "$(_zelvano_cli_standards)" -- "$cur"))
        return
        ;;
    -f | --from-code | --codepage)
        COMPREPLY=($(compgen -W "$(iconv -l 2>/dev/null | tr -s ', ' '\n\n' | sed 's,//$,,')" -- "$cur"))
        return
        ;;
    --view)
        COMPREPLY=($(compgen -W $'translation\nignore\nignore-text\nall' -- "$cur"))
        return
        ;;
    --profile-file | -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --prefix | --suffix)
        return
        ;;
    esac
    IFS=$' \t\n'

    local options
    case $command in
    "")
        COMPREPLY=($(compgen -W "convert profiles standards translate-files -h --help --version -v --verbose" -- "$cur"))
        return
        ;;
    convert)
        options="-p --profile --profile-file --standard -r --reverse -a --auto --no-transliteration --no-ignore
                 --no-ignore-text --copy-ignore --replace -f --from-code -o --output -v --verbose -h --help"
        ;;
    profiles)
        case $sub in
        "")
            COMPREPLY=($(compgen -W "show export import -h --help" -- "$cur"))
            return
            ;;
        show) options="--view -h --help" ;;
        export) options="--ansi -h --help" ;;
        import) options="--standard -h --help" ;;
        esac
        if [[ $cur != -* && $sub == show ]]; then
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_zelvano_cli_profiles)"$'\nall' -- "$cur"))
            return
        fi
        ;;
    standards) options="-h --help" ;;
    translate-files)
        options="-p --profile -r --reverse --use-ignore --selected-folder --all-files --all-folders --all-subfolders
                 --name --entry --mp3-tag-v1 --mp3-tag-v2 --prefix --suffix --codepage --dry-run --undo --no-undo
                 -v --verbose -h --help"
        ;;
    *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -o filenames -F _zelvano_cli zelvano-cli
