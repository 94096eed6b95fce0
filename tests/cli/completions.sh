#!/bin/bash
# Installs the build into a temporary prefix and asks each shell, with its completions found
# where the install put them, how it completes "vantrel-translate --fi".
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

case $shell in
bash)
    # bash-completion's loader finds the file through XDG_DATA_DIRS, as it finds /usr/share's.
    got=$(XDG_DATA_DIRS=$prefix/share timeout 30 bash --norc --noprofile -c '
        . /usr/share/bash-completion/bash_completion || exit 1
        __load_completion vantrel-translate || exit 1
        registration=$(complete -p vantrel-translate) || exit 1
        function=${registration#*-F }
        function=${function%% *}
        COMP_WORDS=(vantrel-translate --fi)
        COMP_CWORD=1
        COMP_LINE="vantrel-translate --fi"
        COMP_POINT=${#COMP_LINE}
        "$function" vantrel-translate --fi vantrel-translate
        printf "%s\n" "${COMPREPLY[@]}"') || fail "bash could not load the completion"
    ;;
fish)
    # The user's configuration is out of the way in HOME; fish then reads vendor completions.
    got=$(XDG_DATA_DIRS=$prefix/share timeout 30 fish \
        -c 'complete -C"vantrel-translate --fi"' | cut -f1) || fail "fish failed"
    ;;
zsh)
    # Completion runs only in the line editor, so an interactive zsh on a pseudo-terminal gets
    # the line and a Tab; compadd is wrapped to write down the matches it is given.
    completion=$(echo "$prefix"/share/zsh/*/_vantrel-translate)
    [ -f "$completion" ] || fail "the zsh completion is not installed"
    cat >"$work/ask.zsh" <<'ZSH'
zmodload zsh/zpty || exit 1
zpty -b shell zsh -f -i
zpty -w shell "PS1= fpath=(${1:h} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "compadd() { local -a found; builtin compadd -O found \"\$@\";" \
    "print -rl -- \$found >>${(q)2}; builtin compadd \"\$@\"; }"
zpty -w -n shell $'vantrel-translate --fi\t'
for i in {1..300}; do [[ -s $2 ]] && break; sleep 0.1; done
sleep 0.5
zpty -d shell
ZSH
    ZDOTDIR=$work/home timeout 60 zsh -f "$work/ask.zsh" "$completion" "$work/matches" ||
        fail "zsh failed"
    got=$(grep -v "^$" "$work/matches" | sort -u)
    ;;
*)
    fail "unknown shell $shell"
    ;;
esac

expected='--file
--files0-from'
[ "$got" = "$expected" ] || fail "$shell completes 'vantrel-translate --fi' to:
$got"
echo "$shell completes 'vantrel-translate --fi' to: $(echo $got)"
