# bash completion for pelto-cli: the verbs, each verb's options, the keys
# of 'config', folders after -C and file names elsewhere.
#
#   source build/pelto-cli.bash                  # this shell
#   cp build/pelto-cli.bash ~/.local/share/bash-completion/completions/pelto-cli

_pelto_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -n = || return
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD-1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local verbs="init status add reset revert ignore unignore commit rm shelve mv diff log show cat annotate import-git export-git config verify repair rebuild-cache root help"
    local globals="-C --color= --no-pager --help --version"

    # The verb is the first word that is neither a global option nor -C's folder.
    local i verb="" verbAt=0
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -C) ((i++)) ;;
            -*) ;;
            *) verb="${words[i]}"; verbAt=$i; break ;;
        esac
    done

    if [[ "$prev" == "-C" ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
        return
    fi
    if [[ "$cur" == --color=* ]]; then
        COMPREPLY=($(compgen -W "always never auto" -- "${cur#--color=}"))
        return
    fi
    if [[ -z "$verb" ]]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "$globals" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$verbs" -- "$cur"))
        fi
        return
    fi

    local options=""
    case "$verb" in
        status) options="--amend -s --short --porcelain -z --verbose --color= --no-pager" ;;
        add | reset) options="-A -p --patch --verbose" ;;
        revert) options="--yes -p --patch --verbose" ;;
        commit) options="-a --all -m --author --email --amend --allow-empty-message -A --verbose" ;;
        rm) options="--cached -f --force -r" ;;
        mv) options="--after" ;;
        ignore) options="--force" ;;
        diff) options="--staged -U --unified= --binary --stat --name-status --side-by-side --width --tool --verbose --color= --no-pager" ;;
        log) options="-n --oneline -p --patch --stat --name-status -U --unified= --binary --follow --no-follow --color= --no-pager" ;;
        show) options="-p --patch --stat --name-status -U --unified= --binary --raw --all --color= --no-pager" ;;
        annotate) options="-L --color= --no-pager" ;;
        config) options="--unset --path" ;;
        shelve) options="-m --include-new --force --color= --no-pager" ;;
        import-git) options="--branch --limit" ;;
        export-git) options="--since --branch" ;;
        help)
            COMPREPLY=($(compgen -W "$verbs" -- "$cur"))
            return ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        [[ "${COMPREPLY[0]}" == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    case "$verb" in
        config)
            if ((cword == verbAt + 1)) || [[ "$prev" == --unset ]]; then
                COMPREPLY=($(compgen -W "UserName EMail ComparerType ComparerFileName ComparerParams" -- "$cur"))
            fi
            return ;;
        init | import-git) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        shelve)
            if ((cword == verbAt + 1)); then
                COMPREPLY=($(compgen -W "list show apply drop pop" -- "$cur"))
            fi
            return ;;
        verify | repair | rebuild-cache | root | export-git) return ;;
    esac
    case "$prev" in
        -m | --author | --email | -U | -n | --width | -L | --branch | --limit | --since) return ;;
    esac
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _pelto_cli pelto-cli
