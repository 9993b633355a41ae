#!/usr/bin/env bash
# The leak check of the sanitizer build of the game: a clean quit exits with 0
# and no report, and a block leaked inside the game process (planted by a
# preloaded library) is still reported, with exit code 1.
#
#   game_leak_check.sh KUVO DATA_DIR PLANTED_LEAK_LIBRARY
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
KUVO_DATA=$(realpath "$2")
planted=$(realpath "$3")
# shellcheck source=../e2e/kuvo_e2e.sh
source "$here/../e2e/kuvo_e2e.sh"
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

e2e_start_display || exit 1

# Starts the game in DIR with the extra environment, quits it with Esc.
run_and_quit() {
    local dir=$1
    shift
    e2e_install "$dir"
    e2e_start_game "$dir" "$@"
    if e2e_wait_window 60; then
        e2e_wait_running 60 || fail "$dir: the race clock never moved"
        e2e_quit 30
    else
        e2e_wait_exit 0
        fail "$dir: no window (exit $E2E_EXIT)"
    fi
}

run_and_quit "$work/clean"
[ "$E2E_EXIT" = 0 ] || fail "a clean quit ended with exit code $E2E_EXIT"
if e2e_sanitizer_report "$work/clean" >/dev/null; then
    fail "a clean quit was reported:"
    cat "$work/clean/stderr.txt"
fi

# The sanitizer runtime wants to be the first library loaded; the planted one
# comes before it here, which is harmless for this test.
run_and_quit "$work/planted" LD_PRELOAD="$planted" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
[ "$E2E_EXIT" = 1 ] || fail "the planted leak ended with exit code $E2E_EXIT, not 1"
grep -q 'Direct leak of 48 byte' "$work/planted/stderr.txt" && grep -q 'plantLeak' "$work/planted/stderr.txt" ||
    { fail "the planted leak was not reported:"; cat "$work/planted/stderr.txt"; }

if [ $failures -eq 0 ]; then echo "leak check: clean quit passes, planted leak reported"; exit 0; fi
exit 1
