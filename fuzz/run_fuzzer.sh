#!/bin/sh
# Runs the translator's fuzzer for a given time on a fresh copy of the seed corpus.
#
#   run_fuzzer.sh FUZZER SEED_DIRECTORY DICTIONARY WORK_DIRECTORY SECONDS [libFuzzer options...]
#
# The corpus grows in WORK_DIRECTORY/corpus, which starts again from the seeds on every run
# unless -keep_corpus=1 is given; inputs that fail a check land in WORK_DIRECTORY/artifacts.
set -eu

if [ $# -lt 5 ]; then
    echo "usage: $0 FUZZER SEED_DIRECTORY DICTIONARY WORK_DIRECTORY SECONDS [options...]" >&2
    exit 2
fi
# The fuzzer runs inside the work directory, where it writes the logs of parallel jobs, so
# every path is made absolute first.
absolute() {
    (cd "$(dirname "$1")" && printf "%s/%s\n" "$(pwd)" "$(basename "$1")")
}
mkdir -p "$4"
fuzzer=$(absolute "$1")
seeds=$(absolute "$2")
dictionary=$(absolute "$3")
work=$(absolute "$4")
seconds=$5
shift 5

keep=0
if [ $# -gt 0 ] && [ "$1" = -keep_corpus=1 ]; then
    keep=1
    shift
fi

if [ "$keep" = 0 ] || [ ! -d "$work/corpus" ]; then
    rm -rf "$work/corpus"
    mkdir -p "$work/corpus"
    cp "$seeds"/* "$work/corpus/"
fi
mkdir -p "$work/artifacts"
cd "$work"

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
    -dict="$dictionary" -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" \
    "$work/corpus"
