# shellcheck shell=bash
# What c_consumer.c must print, wherever it was built: source after preamble.sh, then
#   check_c_consumer NAME PROGRAM...
check_c_consumer() {
    local name=$1 out
    shift
    out=$(timeout 10 "$@" '1+2*3' '2(3)') || fail "the $name C consumer failed"
    [ "$out" = "[ 1 2 3 * +]
status 1 at 1:2" ] || fail "the $name C consumer wrote:
$out"
    echo "$name C consumer: ok"
}
