#!/usr/bin/env bash
# Runs one table of filter runs with the Linux build's vantrel-translate and with the Windows
# build's under Wine, and compares their standard output, standard error and exit status byte
# for byte: Windows users get the same answers and messages as Linux users.
#
#   filter_table.sh LINUX_FILTER WINDOWS_FILTER.exe WINE_LAUNCHER
#
# Each case runs in a fresh folder holding the files below, once per build. "filter" stands for
# the build's program; a case that needs a pipeline or a coprocess writes its own, and a case
# whose exit status cannot be the same on both systems says what it compares instead.
set -euo pipefail
linux_filter=$(realpath "$1")
windows_filter=$(realpath "$2")
wine_launcher=$(realpath "$3")
# Arguments and file names are UTF-8 on the Linux side; Wine turns them into UTF-16 from the
# locale's encoding.
export LC_ALL=C.UTF-8

filter() {
    if [ "$side" = linux ]; then
        "$linux_filter" "$@"
    else
        bash "$wine_launcher" "$windows_filter" "$@"
    fi
}

fixture() {
    printf '1+2*3\n' >one.txt
    printf 'a+\n(b\n' >refused.txt
    printf '1+2\r\nsqrt(2)\r\n(3\r\n' >crlf.txt
    printf '\xef\xbb\xbfx*2\n' >bom.txt
    printf 'x^2\n' >'αβ.txt'
    printf 'y=2;(y\n' >'名前 refused.txt'
    printf 'a+\xff\n' >invalid.txt
    mkdir folder
}

# Each system quotes a file name in a message as its own shell reads it (tst_cli checks how), so
# where a name is quoted the comparison leaves the quotes out: the standard error written to e
# goes on without them, and the status given stays the status.
unquoted_errors() {
    tr -d "'\"" <e >&2
    return "$1"
}

deep() { # levels: nested parentheses around one name
    head -c "$1" /dev/zero | tr '\0' '('
    printf 'x'
    head -c "$1" /dev/zero | tr '\0' ')'
}

# The cases: name, then a command run with bash -c in the fixture's folder.
cases=(
    "argument" "filter '1+2*3'"
    "argument refused" "filter '(1+2'"
    "argument that begins with a dash" "filter -- -x^2"
    "help" "filter --help"
    "version" "filter --version"
    "unknown option" "filter --frobnicate"
    "text with --lines" "filter --lines 1+2"
    "standard input" "printf '3 + 4\n* 5\n' | filter"
    "standard input, empty" "filter </dev/null"
    "standard input from a file" "filter <one.txt"
    "lines" "printf 'a=3;a+1\nsqrt(2)\n2(3)\nx^2' | filter --lines"
    "lines with carriage returns" "filter --lines -f crlf.txt"
    "messages follow their answers in one stream" "printf '1\n2(3)\n4\n(5\n6\n' | filter --lines 2>&1"
    "a file" "filter -f one.txt"
    "a file as one input" "filter --whole -f refused.txt"
    "an abbreviated option" "filter --wh -f crlf.txt"
    "records ended by NUL" "printf '1+2\0(3\0x' | filter -z"
    "files named in a NUL-separated list"
    "printf 'one.txt\0αβ.txt\0ñ.txt\0' | filter --files0-from=- 2>e; unquoted_errors \$?"
    "files and standard input" "printf '7\n' | filter --lines -f one.txt -f - -f refused.txt"
    "byte-order mark" "filter -f bom.txt"
    "a missing file" "filter -f missing.txt -f one.txt"
    "a folder" "filter -f folder"
    "invalid UTF-8 in a file" "filter -f invalid.txt"
    "invalid UTF-8 on standard input" "printf '1+\xc3(2)' | filter --lines"
    "non-ASCII argument" "filter 'α+1'"
    "non-ASCII argument after --" "filter -- 'x+é'"
    "non-ASCII unknown option" "filter -é"
    "non-ASCII text in the input" "printf 'x+1\n2*ü\n' | filter --lines"
    "non-ASCII file name" "filter -f 'αβ.txt'"
    "non-ASCII file name refused" "filter --lines -f '名前 refused.txt'"
    "non-ASCII missing file" "filter -f 'ñ.txt' 2>e; unquoted_errors \$?"
    "deep input, 1,000,000 nested parentheses" "deep 1000000 | filter"
    "deep input, 1,000,000 nested parentheses, a line" "deep 1000000 | filter --lines"
    "deep input, 1,000,000 nested parentheses unclosed" "deep 1000000 | head -c 1000001 | filter"
    # Beyond the stack budget the place of refusal depends on each compiler's frame sizes (it is
    # past the millionth level on both), so the column is left out of the comparison.
    "deep input, 4,000,000 nested parentheses, beyond the budget"
    "{ deep 4000000 | filter; echo \"status \$?\"; } 2>&1 | sed -E 's/^(<stdin>:1:)1[0-9]{6}:/\\1COLUMN:/'"
)

# Line by line over a pair of pipes: each answer must arrive before the next line is written.
coprocess_case() {
    coproc FILTER { filter --lines 2>&1; }
    local line answer
    for line in '1+2' '(' 'sqrt(x)' 'α'; do
        printf '%s\n' "$line" >&"${FILTER[1]}"
        IFS= read -r -t 60 answer <&"${FILTER[0]}" || { echo "no answer to $line"; return 1; }
        printf '[%s]\n' "$answer"
        if [ -z "$answer" ]; then
            IFS= read -r -t 60 answer <&"${FILTER[0]}" || { echo "no message for $line"; return 1; }
            printf '[%s]\n' "$answer"
        fi
    done
    exec {FILTER[1]}>&-
    wait "$FILTER_PID"
}

# Output into a pipe whose reader has left: the filter ends without a word. (Linux ends it with
# SIGPIPE, status 141; Windows has no such signal, so only the output is compared.)
closed_pipe_case() {
    set +o pipefail
    yes 1+2 | filter --lines | head -1
    echo "filter ended"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export -f filter unquoted_errors deep coprocess_case closed_pipe_case
export linux_filter windows_filter wine_launcher

run_case() { # side, number, command
    local dir=$work/$1/$2
    mkdir -p "$dir/files"
    (cd "$dir/files" && fixture)
    set +e
    (cd "$dir/files" && side=$1 bash -c "$3") >"$dir/out" 2>"$dir/err"
    echo $? >"$dir/status"
    set -e
}

failures=0
total=0
compare() { # name, number, what to compare
    local name=$1 number=$2 file ok=true
    total=$((total + 1))
    for file in $3; do
        if ! cmp -s "$work/linux/$number/$file" "$work/windows/$number/$file"; then
            ok=false
            echo "FAIL: $name: $file differs"
            echo "--- Linux $file:"
            head -c 600 "$work/linux/$number/$file" | cat -A | head -20
            echo "--- Windows $file:"
            head -c 600 "$work/windows/$number/$file" | cat -A | head -20
        fi
    done
    if $ok; then
        echo "ok: $name ($(wc -c <"$work/linux/$number/out") bytes out," \
            "$(wc -c <"$work/linux/$number/err") bytes err, status $(cat "$work/linux/$number/status"))"
    else
        failures=$((failures + 1))
    fi
}

for side in linux windows; do
    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        run_case $side $i "${cases[i + 1]}"
    done
    run_case $side coprocess coprocess_case
    run_case $side closed-pipe closed_pipe_case
done

for ((i = 0; i < ${#cases[@]}; i += 2)); do
    compare "${cases[i]}" $i "out err status"
done
compare "--lines over a pair of pipes, one line at a time" coprocess "out err status"
compare "a closed pipe" closed-pipe "out err"

# The deep case is only worth comparing if it translated.
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    if [ "${cases[i]}" = "deep input, 1,000,000 nested parentheses" ] &&
        [ "$(cat "$work/linux/$i/out")" != " %x" ]; then
        echo "FAIL: the Linux build did not translate the deep input"
        total=$((total + 1))
        failures=$((failures + 1))
    fi
done

echo "$((total - failures)) of $total runs agree byte for byte"
((failures == 0))
