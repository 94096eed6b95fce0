# bash completion for vantrel-translate                                      -*- shell-script -*-
# Completes the options, and file names after -f, --file and --files0-from (also joined by
# "="). It needs nothing
# from the bash-completion package, which loads it from its completions folder on first use.

_vantrel_translate()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev= before=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}

    # With "=" in COMP_WORDBREAKS, as bash has it by default, "--file=a" is three words:
    # "--file", "=" and "a"; without it, one.
    if [[ $cur == = ]]; then
        before=$prev prev=$cur cur=
    fi
    if [[ $prev == = ]]; then
        case $before in
        --file | --files0-from)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --color)
            mapfile -t COMPREPLY < <(compgen -W 'auto always never' -- "$cur")
            return
            ;;
        --warnings)
            mapfile -t COMPREPLY < <(compgen -W 'all none' -- "$cur")
            return
            ;;
        esac
    fi
    case $prev in
    -f | --file | --files0-from)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac
    case $cur in
    --file=* | --files0-from=*)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "${cur#*=}")
        return
        ;;
    --color=*)
        mapfile -t COMPREPLY < <(compgen -W 'auto always never' -- "${cur#*=}")
        return
        ;;
    --warnings=*)
        mapfile -t COMPREPLY < <(compgen -W 'all none' -- "${cur#*=}")
        return
        ;;
    -*)
        mapfile -t COMPREPLY < <(compgen -W '--file --files0-from --lines --whole --null
            --no-source --warnings --explain --color --help --version -f -w -z -h' -- "$cur")
        return
        ;;
    esac
    COMPREPLY=()
} &&
    complete -F _vantrel_translate vantrel-translate
