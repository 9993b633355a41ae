#!/usr/bin/env bash
# The real game full screen ("fullscreen=1") on the shipped level, on screens
# whose shape is not the configured 4:3, each on an X server of its own.
# Xvfb offers one video mode, the screen's size, and GLFW's full-screen
# window takes it; the 4:3 picture then sits centred between two equal bands
# of the clear colour (black): top and bottom on a 1280x1024 screen, left and
# right on a 1920x1080 one. The HUD stays in its place in the picture.
#
# What the captures show:
# - the window covers the screen;
# - every pixel outside the picture is black, and the picture reaches all
#   four of its sides (the shipped level's first view fills it: wall above,
#   floor below);
# - with alpha blending off ("Transparency=0") the HUD texts are the only pure
#   white pixels: they all lie in the picture, the race clock's digits stand
#   on its baseline at 0.97 of the picture's height and start at 0.02 of its
#   width, and F2's message, at 0.02 of the height, lies in the picture too.
#
#   e2e_fullscreen.sh KUVO DATA_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
KUVO_DATA=$(realpath "$2")
# shellcheck source=../e2e/kuvo_e2e.sh
source "$here/../e2e/kuvo_e2e.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

# Prints the bounding box (WxH+X+Y) of the pixels of FILE that are not black
# ("lit") or that are pure white ("white"), within REGION if given, with X and
# Y from the region's top left; "none" when there are none.
box_of() {
    local kind=$1 file=$2 region=${3:-} mask box count
    mask=$(mktemp --suffix=.png)
    if [ -n "$region" ]; then
        convert "$file" -crop "$region" +repage "$mask"
    else
        cp "$file" "$mask"
    fi
    if [ "$kind" = lit ]; then
        convert "$mask" -fill white +opaque black "$mask"
    else
        convert "$mask" -fill black +opaque white "$mask"
    fi
    count=$(convert "$mask" -format '%[fx:round(mean*w*h)]' info:)
    if [ "$count" = 0 ]; then
        echo none
    else
        # A black border keeps the trim from taking a white edge for the background.
        box=$(convert "$mask" -bordercolor black -border 1 -format %@ info:)
        if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
            echo "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+$((BASH_REMATCH[3] - 1))+$((BASH_REMATCH[4] - 1))"
        else
            echo "unreadable:$box"
        fi
    fi
    rm -f "$mask"
}

# Splits a box into BOX_W BOX_H BOX_X BOX_Y; false for "none".
split_box() {
    [[ "$1" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    BOX_W=${BASH_REMATCH[1]} BOX_H=${BASH_REMATCH[2]} BOX_X=${BASH_REMATCH[3]} BOX_Y=${BASH_REMATCH[4]}
}

# The image row (from the top of a screen SCREEN_H high) of a text baseline
# at FRACTION of a picture PICTURE_H high whose bottom is PICTURE_Y rows above
# the screen's bottom: the row of the lowest pixel of a glyph that stands on it.
baseline_row() {
    awk -v f="$2" -v ph="$3" -v py="$4" -v sh="$1" 'BEGIN { print sh - 1 - (py + int(f * ph + 0.5)) }'
}
# The column a text at FRACTION of the picture's width starts at.
start_column() {
    awk -v f="$1" -v pw="$2" -v px="$3" 'BEGIN { print px + int(f * pw + 0.5) }'
}

# One screen: its size, then where the picture must be (the viewport's x and
# y from the lower left, its width and height).
check_screen() {
    local screen_w=$1 screen_h=$2 x=$3 y=$4 w=$5 h=$6 name="$1x$2" dir box top bottom right
    dir="$work/$name"
    e2e_start_display "${screen_w}x${screen_h}x24" || { fail "$name: no X server"; return; }
    e2e_install "$dir"
    printf 'fullscreen=1\nTransparency=0\n' >"$dir/config.ini"
    e2e_start_game "$dir"
    if ! e2e_wait_window 60; then
        e2e_wait_exit 0
        fail "$name: no window appeared (exit $E2E_EXIT)"
        e2e_stop_display
        return
    fi
    # The picture's top edge, in image rows.
    top=$((screen_h - y - h))
    # The wait looks for the clock in the screen's top left quarter, wherever
    # a fault may have put it, so that a faulty build fails in a few seconds.
    E2E_CLOCK_REGION="$((screen_w / 2))x$((screen_h / 4))+0+0"
    e2e_wait_running 60 || fail "$name: the race clock never moved"

    box=$(e2e_wait_size "${screen_w}x${screen_h}")
    [ "$box" = "${screen_w}x${screen_h}" ] || fail "$name: the full-screen window is $box"

    # The bands: nothing lit outside the picture, and the picture reaches
    # each of its sides.
    e2e_capture "$dir/frame.png"
    box=$(box_of lit "$dir/frame.png")
    if split_box "$box"; then
        right=$((screen_w - BOX_X - BOX_W))
        bottom=$((screen_h - BOX_Y - BOX_H))
        [ "$BOX_X" = "$right" ] || fail "$name: bands of $BOX_X on the left and $right on the right"
        [ "$BOX_Y" = "$bottom" ] || fail "$name: bands of $BOX_Y on top and $bottom below"
        [ "$box" = "${w}x${h}+$x+$top" ] || fail "$name: the picture is $box, not ${w}x${h}+$x+$top"
    else
        fail "$name: nothing drawn ($box)"
    fi

    # The HUD: every pure white pixel in the picture; the clock's digits on
    # their baseline, from their start column (a small left bearing at most).
    local clock_row clock_column white
    clock_row=$(baseline_row "$screen_h" 0.97 "$h" "$y")
    clock_column=$(start_column 0.02 "$w" "$x")
    white=$(box_of white "$dir/frame.png")
    if split_box "$white"; then
        [ "$BOX_X" -ge "$x" ] && [ $((BOX_X + BOX_W)) -le $((x + w)) ] &&
            [ "$BOX_Y" -ge "$top" ] && [ $((BOX_Y + BOX_H)) -le $((top + h)) ] ||
            fail "$name: HUD text at $white reaches out of the picture ${w}x${h}+$x+$top"
    else
        fail "$name: no HUD text ($white)"
    fi
    # From 29 rows above the baseline to 10 below, short of the items line.
    white=$(box_of white "$dir/frame.png" "${w}x40+$x+$((clock_row - 29))")
    if split_box "$white"; then
        [ $((BOX_Y + BOX_H - 1)) = 29 ] ||
            fail "$name: the clock's digits end at row $((clock_row - 29 + BOX_Y + BOX_H - 1)), their baseline is row $clock_row"
        [ $((x + BOX_X)) -ge "$clock_column" ] && [ $((x + BOX_X)) -le $((clock_column + 4)) ] ||
            fail "$name: the clock starts at column $((x + BOX_X)), not at $clock_column"
    else
        fail "$name: no clock above row $clock_row"
    fi

    # F2's message at the foot of the picture, captured before it hides (71
    # physics steps). It may reach a few rows below its baseline (the "p"
    # and "q" of "Show frames per second").
    local message_row message_column shown=""
    message_row=$(baseline_row "$screen_h" 0.02 "$h" "$y")
    message_column=$(start_column 0.02 "$w" "$x")
    e2e_key F2
    for _ in $(seq 10); do
        e2e_capture "$dir/message.png"
        white=$(box_of white "$dir/message.png" "${w}x40+$x+$((message_row - 29))")
        if split_box "$white"; then
            shown=1
            break
        fi
    done
    if [ -n "$shown" ]; then
        [ $((BOX_Y + BOX_H - 1)) -ge 29 ] && [ $((BOX_Y + BOX_H - 1)) -le 36 ] ||
            fail "$name: the message ends at row $((message_row - 29 + BOX_Y + BOX_H - 1)), its baseline is row $message_row"
        [ $((x + BOX_X)) -ge "$message_column" ] && [ $((x + BOX_X)) -le $((message_column + 4)) ] ||
            fail "$name: the message starts at column $((x + BOX_X)), not at $message_column"
        white=$(box_of white "$dir/message.png")
        split_box "$white" && [ "$BOX_X" -ge "$x" ] && [ $((BOX_X + BOX_W)) -le $((x + w)) ] &&
            [ "$BOX_Y" -ge "$top" ] && [ $((BOX_Y + BOX_H)) -le $((top + h)) ] ||
            fail "$name: with F2's message the HUD text at $white reaches out of the picture"
    else
        fail "$name: F2 showed no message above row $message_row"
    fi

    e2e_quit 30
    [ "$E2E_EXIT" = 0 ] || fail "$name: Esc ended the game with exit code $E2E_EXIT"
    if e2e_sanitizer_report "$dir" >/dev/null; then
        fail "$name: sanitizer report: $(e2e_sanitizer_report "$dir" | head -n 1)"
    fi
    e2e_stop_display
}

check_screen 1280 1024 0 32 1280 960
check_screen 1920 1080 240 0 1440 1080

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
for dir in "$work"/*/; do
    echo "---- $dir"; tail -n 20 "$dir/stdout.txt" "$dir/stderr.txt" 2>/dev/null
done
exit 1
