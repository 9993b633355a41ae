#!/usr/bin/env bash
# Plays the real game as a player would, on a display of its own, and judges it
# from captures of its window: the race clock runs, each of F2 to F12 shows its
# message, and Esc quits with exit code 0.
#
#   play.sh KUVO DATA_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
KUVO_DATA=$(realpath "$2")
# shellcheck source=kuvo_e2e.sh
source "$here/kuvo_e2e.sh"
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The message line at the bottom of the 1024x768 window, from its top left.
MESSAGE_REGION=700x50+0+718

e2e_start_display || exit 1
e2e_install "$work/game"
e2e_start_game "$work/game"
if ! e2e_wait_window 60; then
    e2e_wait_exit 0
    echo "FAIL: no window (exit $E2E_EXIT)"
    cat "$work/game/stdout.txt" "$work/game/stderr.txt"
    exit 1
fi
cd "$work"

# The clock runs.
e2e_wait_running 60 || fail "the race clock stands still"

# Each function key shows its message: the message line, steady before the
# key, changes after it. A message stands still for 30 physics steps (0.6 s)
# before it fades, so steady means unchanged for twice that.
for key in F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12; do
    if ! e2e_wait_steady before.png $MESSAGE_REGION 1.2 15; then
        fail "the message line does not settle before $key"
        continue
    fi
    e2e_key "$key"
    sleep 0.3
    e2e_capture after.png
    [ "$(e2e_differing_pixels before.png after.png $MESSAGE_REGION)" != 0 ] || fail "$key shows no message"
done

e2e_quit 30
[ "$E2E_EXIT" = 0 ] || fail "Esc ended the game with exit code $E2E_EXIT"

if [ $failures -eq 0 ]; then echo "play: clock, F2 to F12 and Esc as a player sees them"; exit 0; fi
cat "$work/game/stdout.txt" "$work/game/stderr.txt"
exit 1
