#!/usr/bin/env bash
# A short run of the ThreadSanitizer build of the game: the main loop renders
# while the physics worker steps, with the physics debug view (which reads the
# scene while it simulates), culling and the frame-rate text switched on and
# off on the way. Passes when Esc ends it with exit code 0 and ThreadSanitizer
# reported nothing.
#
#   tsan_game_run.sh KUVO DATA_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
KUVO_DATA=$(realpath "$2")
# shellcheck source=kuvo_e2e.sh
source "$here/kuvo_e2e.sh"
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

e2e_start_display || exit 1
e2e_install "$work/game"
e2e_start_game "$work/game"
if ! e2e_wait_window 120; then
    e2e_wait_exit 0
    echo "FAIL: no window (exit $E2E_EXIT)"
    cat "$work/game/stdout.txt" "$work/game/stderr.txt"
    exit 1
fi
failures=0
e2e_wait_running 120 || { echo "FAIL: the race clock never moved"; failures=1; }
sleep 2
e2e_key F10 F8 F2
sleep 2
e2e_key F10 F8 F12 F11
sleep 1
e2e_quit 60

[ "$E2E_EXIT" = 0 ] || { echo "FAIL: the run ended with exit code $E2E_EXIT"; failures=1; }
if e2e_sanitizer_report "$work/game" >/dev/null; then
    echo "FAIL: ThreadSanitizer reported:"
    failures=1
fi
[ $failures -eq 0 ] && { echo "game run under ThreadSanitizer: no report"; exit 0; }
cat "$work/game/stderr.txt"
exit 1
