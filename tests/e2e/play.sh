#!/usr/bin/env bash
# Plays the real game on the shipped level (a copy of data/) as a player
# would, on a display of its own, and judges it from its console lines and
# from captures of its window: it starts on the shipped level; the race clock
# runs; each of F2 to F12 shows its message; Space with the tire resting on
# the floor lifts it, which moves the view; holding W for two seconds drives
# the tire on, and the view that follows it keeps shifting; Esc quits with
# exit code 0.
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

# Regions of the 1024x768 window, from its top left: the message line at the
# bottom, and the floor round the tire at the start, below the HUD's texts
# and the far wall (where the spinning fan's shadow never rests) and above
# the message line.
MESSAGE_REGION=700x50+0+718
SCENE_REGION=600x460+212+250
SCENE_PIXELS=$((600 * 460))

# Prints whether more than PERCENT of the scene differs between two captures.
scene_differs() {
    local a=$1 b=$2 percent=$3 count
    count=$(e2e_differing_pixels "$a" "$b" $SCENE_REGION)
    [[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -gt $((SCENE_PIXELS * percent / 100)) ]
}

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
# before it fades, so steady means unchanged for twice that. The tire rests
# meanwhile, since the drive comes last: once let go, it rolls on for long.
# F3 and F10 are pressed twice, so that the jump and the drive are judged on
# a filled picture without the physics debug view's lines.
for key in F2 F3 F3 F4 F5 F6 F7 F8 F9 F10 F10 F11 F12; do
    if ! e2e_wait_steady before.png $MESSAGE_REGION 1.2 15; then
        fail "the message line does not settle before $key"
        continue
    fi
    e2e_key "$key"
    e2e_wait_change after.png before.png $MESSAGE_REGION 5 || fail "$key shows no message"
done

# Space: the tire, come to rest on the floor, jumps; the view follows it up.
if e2e_wait_steady rest.png $SCENE_REGION 1.2 20; then
    e2e_key space
    sleep 0.25
    e2e_capture jump.png
    scene_differs rest.png jump.png 20 || fail "Space did not change the view"
else
    fail "the scene does not come to rest after the start"
fi

# W held for two seconds: the view, which follows the tire, shifts and keeps
# shifting while it drives.
if e2e_wait_steady landed.png $SCENE_REGION 1.2 20; then
    e2e_key_down w
    sleep 1
    e2e_capture drive1.png
    sleep 1
    e2e_capture drive2.png
    e2e_key_up w
    scene_differs landed.png drive1.png 20 || fail "holding W did not move the view"
    scene_differs drive1.png drive2.png 20 || fail "the view stood still in the second second of W"
else
    fail "the scene does not come to rest after the jump"
fi

e2e_quit 30
[ "$E2E_EXIT" = 0 ] || fail "Esc ended the game with exit code $E2E_EXIT"

# The shipped level was read whole: its start marker, its models and
# textures, no file the game could not read. (The console lines are complete
# only once the game has ended.)
out="$work/game/stdout.txt"
grep -qxF $'\tImporting FBX Node: MSstart' "$out" || fail "the level's start marker was not read"
for model in VCtire IBcrate SBpillar SBfan IHdumbbell IBbeacon; do
    grep -qxF "Mesh found: $model" "$out" || fail "the model $model was not read"
done
if grep -E 'failed|Unable|not loaded' "$out"; then fail "a shipped file could not be read"; fi

if [ $failures -eq 0 ]; then
    echo "play: the shipped level, clock, F2 to F12, Space, W and Esc as a player sees them"
    exit 0
fi
keep=$(mktemp -d /tmp/kuvo-e2e-play-XXXXXX)
cp "$work"/*.png "$keep"/ 2>/dev/null && echo "captures kept in $keep"
cat "$work/game/stdout.txt" "$work/game/stderr.txt"
exit 1
