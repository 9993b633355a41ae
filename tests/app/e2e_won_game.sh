#!/usr/bin/env bash
# The real game on a level won from the start: six items rest inside their
# matching target zones, so the first physics steps count all six, stop the
# race clock and put the win text on the items line. The same level with the
# items out of their zones is the normal run it is compared with.
#
# Text cannot be read back from the window, so the test compares regions of
# captured frames. The levels (made by make_won_levels.py) show only the black
# clear colour behind the two HUD lines, so every lit pixel there is text:
# - the items line of the won run reaches much further right than the
#   "Items: 0/6" of the normal run (the win text is nearly three times as wide);
# - the clock line of the won run is the same in two captures a second apart,
#   while the normal run's changes between two such captures.
# Each run has an X server of its own, so this test races with no other.
set -uo pipefail
KUVO=$(realpath "$1")
here="$(cd "$(dirname "$0")" && pwd)"
shipped="$here/../../data"
# shellcheck source=../e2e/kuvo_e2e.sh
source "$here/../e2e/kuvo_e2e.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
e2e_start_display 1024x768x24 || exit 1

# HUD lines: a 24-pixel font on a baseline at the given fraction of the window
# height from the bottom, 0.02 of the width from the left.
width=1024
height=768
# Crops the band of the HUD line at FRACTION (0.97 the clock, 0.90 the items)
# out of FILE into OUT.
band() {
    local file=$1 fraction=$2 out=$3 baseline top
    baseline=$(awk -v f="$fraction" -v h=$height 'BEGIN { print h - int(f * h + 0.5) }')
    top=$((baseline - 26))
    [ $top -lt 0 ] && top=0
    convert "$file" -crop "${width}x$((baseline + 8 - top))+0+$top" +repage "$out"
}
# Prints the column just right of the last lit pixel of a band, 0 for none.
text_right() {
    local box
    box=$(convert "$1" -colorspace gray -threshold 15% -format %@ info: 2>/dev/null)
    if [[ "$box" =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] && [ "${BASH_REMATCH[1]}" != 0 ]; then
        echo $((BASH_REMATCH[1] + BASH_REMATCH[2]))
    else
        echo 0
    fi
}
# Prints how many pixels differ between two images of one size, -1 when they
# cannot be compared.
pixels_differing() {
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1)
    [[ "$count" =~ ^[0-9]+$ ]] && echo "$count" || echo -1
}

# Runs the game on LEVEL in its own directory, waits until the items line is
# drawn and the first steps have been taken, and captures two frames a second
# apart as NAME-a.png and NAME-b.png.
run_level() {
    local level=$1 name=$2 dir="$work/$2"
    mkdir -p "$dir/levels" "$dir/models" "$dir/textures"
    cp "$here/data/levels/$level" "$dir/levels/level1.FBX"
    cp "$shipped/models/tire.FBX" "$dir/models/"
    cp "$shipped/textures/tire_tread.tga" "$dir/textures/"
    e2e_start_game "$dir"
    if ! e2e_wait_window 60; then
        e2e_wait_exit 0
        fail "$name: no window appeared (exit $E2E_EXIT)"
        tail -n 5 "$dir/stdout.txt" "$dir/stderr.txt"
        return 1
    fi
    local drawn=0
    for _ in $(seq 100); do
        e2e_capture "$dir/first.png"
        band "$dir/first.png" 0.90 "$dir/first-items.png"
        [ "$(text_right "$dir/first-items.png")" -gt 0 ] && { drawn=1; break; }
        sleep 0.1
    done
    [ $drawn = 1 ] || fail "$name: the items line never appeared"
    sleep 1
    e2e_capture "$work/$name-a.png"
    sleep 1
    e2e_capture "$work/$name-b.png"
    e2e_quit 30
    [ "$E2E_EXIT" = 0 ] || fail "$name: Esc ended the game with exit code $E2E_EXIT"
    for capture in a b; do
        band "$work/$name-$capture.png" 0.97 "$work/$name-$capture-clock.png"
        band "$work/$name-$capture.png" 0.90 "$work/$name-$capture-items.png"
    done
}

run_level items_in_place.fbx won
run_level items_apart.fbx normal

# The normal run: a running clock and a short items line.
normal_right=$(text_right "$work/normal-a-items.png")
[ "$normal_right" -gt 0 ] || fail "the normal run shows no items line"
[ "$(text_right "$work/normal-a-clock.png")" -gt 0 ] || fail "the normal run shows no clock"
[ "$(pixels_differing "$work/normal-a-clock.png" "$work/normal-b-clock.png")" -gt 0 ] ||
    fail "the normal run's clock stood still"

# The won run: the win text, much wider than the count, and a stopped clock.
won_right=$(text_right "$work/won-a-items.png")
[ "$won_right" -ge $((2 * normal_right)) ] ||
    fail "the won run's items line ends at x $won_right, the normal run's at $normal_right: no win text"
[ "$(pixels_differing "$work/won-a-items.png" "$work/normal-a-items.png")" -gt 0 ] ||
    fail "the won and the normal items lines are the same"
[ "$(text_right "$work/won-a-clock.png")" -gt 0 ] || fail "the won run shows no clock"
differing=$(pixels_differing "$work/won-a-clock.png" "$work/won-b-clock.png")
[ "$differing" = 0 ] || fail "the won run's clock ran on ($differing pixels changed in a second)"

echo "items line ends at x $won_right (won) and $normal_right (normal);" \
     "clock pixels changed in a second: $differing (won)," \
     "$(pixels_differing "$work/normal-a-clock.png" "$work/normal-b-clock.png") (normal)"
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
# Keeps the captures of a failed run for a look.
keep=$(mktemp -d /tmp/kuvo-e2e-won-XXXXXX)
cp "$work"/*.png "$keep"/ && echo "captures kept in $keep"
exit 1
