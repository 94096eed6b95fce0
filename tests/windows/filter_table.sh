#!/usr/bin/env bash
# Runs one table of filter runs with the Linux build's vantrel-translate and with the Windows
# build's under Wine, and compares their standard output, standard error and exit status byte
# for byte: Windows users get the same answers and messages as Linux users.
#
#   filter_table.sh LINUX_FILTER WINDOWS_FILTER.exe WINE_LAUNCHER [ROUNDS]
#
# Each case runs in a fresh folder holding the files below, once per build. "filter" stands for
# the build's program; a case that needs a pipeline or a coprocess writes its own, and a case
# whose exit status cannot be the same on both systems says what it compares instead. The whole
# table runs ROUNDS times (1 if not given), each round compared on its own, so that an answer
# that depends on timing shows up as a difference.
set -euo pipefail
linux_filter=$(realpath "$1")
windows_filter=$(realpath "$2")
wine_launcher=$(realpath "$3")
rounds=${4:-1}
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
    "files named in a NUL-separated list" "printf 'one.txt\0αβ.txt\0ñ.txt\0' | filter --files0-from=-"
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
    "non-ASCII missing file" "filter -f 'ñ.txt'"
    # Output that cannot be written, for another reason than a reader that has gone.
    "standard output closed" "filter 1+2 >&-"
    "standard output open for reading only" "filter 1+2 1<one.txt"
    "standard output on a full device" "filter 1+2 >/dev/full"
    "deep input, 1,000,000 nested parentheses" "deep 1000000 | filter"
    "deep input, 1,000,000 nested parentheses, a line" "deep 1000000 | filter --lines"
    "deep input, 1,000,000 nested parentheses unclosed" "deep 1000000 | head -c 1000001 | filter"
    # Beyond the stack budget the place of refusal depends on each compiler's frame sizes (it is
    # past the millionth level on both), so the column is left out of the comparison.
    "deep input, 4,000,000 nested parentheses, beyond the budget"
    "{ deep 4000000 | filter; echo \"status \$?\"; } 2>&1 | sed -E 's/^(<stdin>:1:)1[0-9]{6}:/\\1COLUMN:/'"
)

# Line by line over a pair of pipes: each answer must arrive before the next line is written. The
# time an answer may take allows for Wine starting the program on a busy machine.
coprocess_case() {
    coproc FILTER { filter --lines 2>&1; }
    local line answer
    for line in '1+2' '(' 'sqrt(x)' 'α'; do
        printf '%s\n' "$line" >&"${FILTER[1]}"
        IFS= read -r -t 300 answer <&"${FILTER[0]}" || { echo "no answer to $line"; return 1; }
        printf '[%s]\n' "$answer"
        if [ -z "$answer" ]; then
            IFS= read -r -t 300 answer <&"${FILTER[0]}" ||
                { echo "no message for $line"; return 1; }
            printf '[%s]\n' "$answer"
        fi
    done
    exec {FILTER[1]}>&-
    wait "$FILTER_PID"
}

# Output into a pipe whose reader has gone: the filter ends without a word. Linux ends it with
# SIGPIPE (status 141); Windows has no such signal, and the filter ends there with status 2. So
# each side's own status is checked in the case, and its output and messages are compared.
ended_at_closed_pipe() { # the filter's exit status
    case $side:$1 in
    linux:141 | windows:2) echo "the filter ended at the closed pipe" ;;
    *) echo "the filter ended with status $1" ;;
    esac
}

# head leaves after the first answer, while lines go on arriving.
closed_pipe_case() {
    yes 1+2 | filter | head -1
    ended_at_closed_pipe "${PIPESTATUS[1]}"
}

# The reader has gone before the filter writes anything: the filter starts only then.
closed_before_writing_case() {
    mkfifo reader-gone
    { read -r _ <reader-gone && filter 1+2; echo $? >status; } | { exec 0<&-; echo >reader-gone; }
    ended_at_closed_pipe "$(cat status)"
}

# The reader goes while the filter waits in a write. It waits until the first answer is in the
# pipe, lets the next line come, whose answer is larger than a pipe holds, waits until the pipe
# is full and leaves: the write it leaves the filter in has put part of its bytes through. It
# only looks at the pipe, never reads it: Linux's F_GETPIPE_SZ tells its size, FIONREAD what it
# holds, and it is full once it holds more than all its pages but one can (a write does not fill
# up a page that an earlier one began, so full is not always the whole size).
pipe_reader() { # the FIFO that lets the next line come
    perl -e '
        use strict;
        use POSIX ();
        my $size = fcntl(STDIN, 1032, 0) or die "F_GETPIPE_SZ: $!";
        my $full = $size - POSIX::sysconf(POSIX::_SC_PAGESIZE()) + 1;
        sub queued {
            my $n = pack "i", 0;
            ioctl(STDIN, 0x541B, $n) or die "FIONREAD: $!";
            return unpack "i", $n;
        }
        sub await { # bytes, waited for at most two minutes
            my ($bytes, $tries) = (shift, 12000);
            select(undef, undef, undef, 0.01) while queued() < $bytes && --$tries;
            $tries or die "the pipe held ", queued(), " bytes, not $bytes\n";
        }
        await(1);
        open(my $go, ">", $ARGV[0]) or die "$ARGV[0]: $!";
        print $go "\n";
        close $go;
        await($full);
        print "the reader left with the pipe full\n";
    ' "$1"
}

closed_while_writing_case() {
    mkfifo first-answer-read
    {
        printf '1+2\n'
        read -r _ <first-answer-read
        yes 1+ | head -n 50000 | tr -d '\n'
        printf '1\n'
    } | { filter; echo $? >status; } | pipe_reader first-answer-read
    ended_at_closed_pipe "$(cat status)"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export -f filter deep coprocess_case ended_at_closed_pipe closed_pipe_case \
    closed_before_writing_case pipe_reader closed_while_writing_case
export linux_filter windows_filter wine_launcher

run_case() { # round, side, number, command
    local dir=$work/$1/$2/$3
    mkdir -p "$dir/files"
    (cd "$dir/files" && fixture)
    set +e
    (cd "$dir/files" && side=$2 bash -c "$4") >"$dir/out" 2>"$dir/err"
    echo $? >"$dir/status"
    set -e
}

failures=0
total=0
compare() { # round, name, number, what to compare
    local round=$1 name=$2 number=$3 file ok=true
    local linux=$work/$round/linux/$number windows=$work/$round/windows/$number
    ((rounds == 1)) || name="round $round: $name"
    total=$((total + 1))
    for file in $4; do
        if ! cmp -s "$linux/$file" "$windows/$file"; then
            ok=false
            echo "FAIL: $name: $file differs"
            echo "--- Linux $file:"
            head -c 600 "$linux/$file" | cat -A | head -20
            echo "--- Windows $file:"
            head -c 600 "$windows/$file" | cat -A | head -20
        fi
    done
    if $ok; then
        echo "ok: $name ($(wc -c <"$linux/out") bytes out, $(wc -c <"$linux/err") bytes err," \
            "status $(cat "$linux/status"))"
    else
        failures=$((failures + 1))
    fi
}

for ((round = 1; round <= rounds; round++)); do
    for side in linux windows; do
        for ((i = 0; i < ${#cases[@]}; i += 2)); do
            run_case $round $side $i "${cases[i + 1]}"
        done
        run_case $round $side coprocess coprocess_case
        run_case $round $side closed-pipe closed_pipe_case
        run_case $round $side closed-before-writing closed_before_writing_case
        run_case $round $side closed-while-writing closed_while_writing_case
    done

    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        compare $round "${cases[i]}" $i "out err status"
    done
    compare $round "--lines over a pair of pipes, one line at a time" coprocess "out err status"
    compare $round "a pipe closed after the first answer, lines still arriving" closed-pipe \
        "out err status"
    compare $round "a pipe closed before the first answer" closed-before-writing "out err status"
    compare $round "a pipe closed while an answer is written" closed-while-writing \
        "out err status"

    # The closed pipes are only worth comparing where the Linux build ended at them without a
    # word, and the reader did what it was to do.
    for number in closed-pipe closed-before-writing closed-while-writing; do
        if [ -s "$work/$round/linux/$number/err" ] ||
            ! grep -qx "the filter ended at the closed pipe" "$work/$round/linux/$number/out"; then
            echo "FAIL: round $round: $number: the Linux build did not end quietly there"
            cat "$work/$round/linux/$number/out" "$work/$round/linux/$number/err"
            total=$((total + 1))
            failures=$((failures + 1))
        fi
    done

    # The deep case is only worth comparing if it translated.
    for ((i = 0; i < ${#cases[@]}; i += 2)); do
        if [ "${cases[i]}" = "deep input, 1,000,000 nested parentheses" ] &&
            [ "$(cat "$work/$round/linux/$i/out")" != " %x" ]; then
            echo "FAIL: round $round: the Linux build did not translate the deep input"
            total=$((total + 1))
            failures=$((failures + 1))
        fi
    done
done

echo "$((total - failures)) of $total runs agree byte for byte"
((failures == 0))
