#!/usr/bin/env bash
# A run of the ThreadSanitizer build of the game on the shipped level, about
# half a minute of play: the main loop renders while the physics worker
# steps, with the physics debug view (which reads the scene while it
# simulates) and frustum culling switched on and off; the tire drives,
# steers, brakes, jumps and pushes on while the mouse turns the camera and
# the wheel zooms; and every function key from F2 to F12 goes on and off
# again. Passes when Esc ends it with exit code 0 and ThreadSanitizer
# reported nothing.
#
# Mesa's locking can overflow the runtime's deadlock detector (it stops with
# its own "CHECK failed: ... n_all_locks_ < 64", no race of ours), so the run
# goes without it; races are still detected, and any report ends the game
# with exit code 66.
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
e2e_start_game "$work/game" TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}detect_deadlocks=0"
if ! e2e_wait_window 120; then
    e2e_wait_exit 0
    echo "FAIL: no window (exit $E2E_EXIT)"
    cat "$work/game/stdout.txt" "$work/game/stderr.txt"
    exit 1
fi
failures=0
e2e_wait_running 120 || { echo "FAIL: the race clock never moved"; failures=1; }

# Holds KEY for SECONDS.
hold() {
    e2e_key_down "$1"
    sleep "$2"
    e2e_key_up "$1"
}
# The pointer moved by DX, DY: the camera turns.
turn() { xdotool mousemove_relative -- "$1" "$2" 2>/dev/null; }
# The mouse wheel: 4 zooms in, 5 out.
wheel() { xdotool click --repeat "$2" "$1" 2>/dev/null; }

# The debug view and no culling, with the frame rate shown, while it drives.
e2e_key F10 F8 F2
sleep 1
e2e_key_down w
sleep 1
e2e_key space
hold a 0.8
turn 60 0
e2e_key space
hold d 0.8
turn -30 25
wheel 4 10
sleep 0.5
e2e_key space
sleep 1
e2e_key_up w
hold s 1
# Left Shift: the camera follows the steering, then no longer.
e2e_key Shift_L
e2e_key_down w
hold a 1.5
e2e_key space
sleep 1
e2e_key_up w
e2e_key Shift_L
wheel 5 20
turn 0 -40
# Every function key on (or to its next mode), then back.
for key in F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12; do
    e2e_key "$key"
    sleep 0.4
done
e2e_key_down w
turn -80 0
hold d 1
e2e_key space
sleep 1
e2e_key_up w
for key in F2 F3 F4 F5 F5 F6 F6 F7 F9 F11 F12; do
    e2e_key "$key"
    sleep 0.4
done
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
