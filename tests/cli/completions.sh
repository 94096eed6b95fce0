#!/bin/bash
# Installs the build into a temporary prefix and asks each shell, with its completions found
# where the install put them, how it completes "vantrel-translate --fi", and file names after
# "--file=".
# Usage: completions.sh BUILD_DIR bash|fish|zsh
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
build_dir=$1
shell=$2
make_work

timeout 120 cmake --install "$build_dir" --prefix "$work/prefix" --component runtime \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
prefix=$work/prefix
# The shells look for completions of commands they can find, and keep their own files in HOME.
export PATH=$prefix/bin:$PATH HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home
mkdir -p "$HOME"

# A folder with one file to be completed after "--file=".
mkdir -p "$work/files"
: >"$work/files/sample.txt"
cd "$work/files"

# Prints the completions the shell offers for the words after "vantrel-translate"; $1 is the
# line as typed, $2 the words as bash splits it (with "=" a word of its own).
ask() {
    case $shell in
    bash)
        # bash-completion's loader finds the file through XDG_DATA_DIRS, as it finds /usr/share's.
        XDG_DATA_DIRS=$prefix/share LINE=$1 WORDS=$2 timeout 30 bash --norc --noprofile -c '
            . /usr/share/bash-completion/bash_completion || exit 1
            __load_completion vantrel-translate || exit 1
            registration=$(complete -p vantrel-translate) || exit 1
            function=${registration#*-F }
            function=${function%% *}
            read -ra COMP_WORDS <<<"vantrel-translate $WORDS"
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            [[ $LINE == *" " || $LINE == *= ]] && COMP_WORDS+=("") && COMP_CWORD=$((COMP_CWORD + 1))
            COMP_LINE="vantrel-translate $LINE"
            COMP_POINT=${#COMP_LINE}
            "$function" vantrel-translate "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            printf "%s\n" "${COMPREPLY[@]}"' || fail "bash could not load the completion"
        ;;
    fish)
        # The user's configuration is out of the way in HOME; fish then reads vendor completions.
        XDG_DATA_DIRS=$prefix/share timeout 30 fish -c "complete -C'vantrel-translate $1'" |
            cut -f1 || fail "fish failed"
        ;;
    zsh)
        # Completion runs only in the line editor, so an interactive zsh on a pseudo-terminal
        # gets the line and a Tab; compadd is wrapped to write down the matches it is given.
        completion=$(echo "$prefix"/share/zsh/*/_vantrel-translate)
        [ -f "$completion" ] || fail "the zsh completion is not installed"
        cat >"$work/ask.zsh" <<'ZSH'
zmodload zsh/zpty || exit 1
zpty -b shell zsh -f -i
zpty -w shell "PS1= fpath=(${1:h} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "compadd() { local -a found; builtin compadd -O found \"\$@\";" \
    "print -rl -- \$found >>${(q)2}; builtin compadd \"\$@\"; }"
zpty -w -n shell "vantrel-translate $3"$'\t'
for i in {1..300}; do [[ -s $2 ]] && break; sleep 0.1; done
sleep 0.5
zpty -d shell
ZSH
        rm -f "$work/matches"
        ZDOTDIR=$work/home timeout 60 zsh -f "$work/ask.zsh" "$completion" "$work/matches" "$1" ||
            fail "zsh failed"
        grep -v "^$" "$work/matches" | sort -u
        ;;
    *)
        fail "unknown shell $shell"
        ;;
    esac
}

expect() { # line as typed, words as bash splits it, expected completions
    local got
    got=$(ask "$1" "$2")
    [ "$got" = "$3" ] || fail "$shell completes 'vantrel-translate $1' to:
$got"
    echo "$shell completes 'vantrel-translate $1' to: $(echo $got)"
}

expect --fi --fi '--file
--files0-from'
case $shell in
bash) expect --file=sam '--file = sam' sample.txt ;;
fish) expect --file=sam '' --file=sample.txt ;;
esac
