#!/usr/bin/env bash
# Runs the real game binary in empty working directories, each run on an X
# display of its own: the default settings file, the window's title, size and
# aspect rule, Esc, the window's close button, and the start-up failures
# without a display and without the tire model. Esc is pressed only once the
# race clock moves, so that a slow start (the sanitizer build) never loses it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
E2E_CLOSE_REQUEST=$(realpath "$2")
data="$here/data"
expected_config="$data/default_config.ini"
# The vehicle is built from the shipped "tire" model; without it the game stops.
tire="$here/../../data/models/tire.FBX"
# shellcheck source=../e2e/kuvo_e2e.sh
source "$here/../e2e/kuvo_e2e.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

# Starts the game in DIR and waits until it runs; false, after saying why,
# when it shows no window or its clock never moves.
run_in() {
    local dir=$1 what=$2
    e2e_start_game "$dir"
    if ! e2e_wait_window 60; then
        e2e_wait_exit 0
        fail "$what: no window appeared (exit $E2E_EXIT)"
        return 1
    fi
    e2e_wait_running 60 || fail "$what: the race clock never moved"
}

# Esc, which must end the game with exit code 0.
quit() {
    e2e_quit 30
    [ "$E2E_EXIT" = 0 ] || fail "$1: Esc ended the game with exit code $E2E_EXIT"
}

e2e_start_display || exit 1

# 1. No "config.ini": the default file, a 1024x768 window titled "Kuvo 1.0",
#    a resize bent back to the aspect ratio, sizes asked for back to back
#    (the window settles on the last, and the game still draws and answers a
#    function key), and Esc.
mkdir -p "$work/defaults/models" && cd "$work/defaults"
cp "$tire" models/
if run_in "$work/defaults" "defaults"; then
    [ "$(xdotool getwindowname "$E2E_WINDOW")" = "Kuvo 1.0" ] || fail "title is '$(xdotool getwindowname "$E2E_WINDOW")'"
    size=$(e2e_wait_size 1024x768)
    [ "$size" = 1024x768 ] || fail "default window is $size"
    cmp -s config.ini "$expected_config" || fail "config.ini differs from the defaults"
    xdotool windowsize "$E2E_WINDOW" 1600 900
    size=$(e2e_wait_size 1200x900)
    [ "$size" = 1200x900 ] || fail "1600x900 was set back to $size, not 1200x900"
    e2e_resize 800x600 400x300
    size=$(e2e_wait_size 400x300)
    [ "$size" = 400x300 ] || fail "800x600 then 400x300 at once left the window at $size"
    e2e_resize 1280x768 800x600 1000x700
    size=$(e2e_wait_size 933x700)
    [ "$size" = 933x700 ] || fail "1280x768, 800x600 then 1000x700 at once left the window at $size, not 933x700"
    # F2's message at the lower left of the 933x700 window.
    if e2e_wait_steady before.png 600x50+0+650 1.2 15; then
        e2e_key F2
        e2e_wait_change after.png before.png 600x50+0+650 5 || fail "after the resizes F2 shows no message"
    else
        fail "after the resizes the message line never holds still"
    fi
    quit "defaults"
    # Without a level file: the importer's failure lines, an empty level.
    grep -qxF 'Error returned: Unable to open file "levels/level1.FBX"' stdout.txt ||
        fail "no failure line for the missing level: '$(cat stdout.txt)'"
    [ "$(grep -cxF '======================' stdout.txt)" = 2 ] || fail "the level's rules are missing"
    grep -qxF 'Importing FBX Level...' stdout.txt || fail "the level was not imported"
fi

# 1b. A level file exported by Blender, with a model file: the game imports
#     it, runs and quits cleanly.
mkdir -p "$work/level/levels" "$work/level/models" && cd "$work/level"
cp "$here/../import/data/levels/blender_level.fbx" levels/level1.FBX
cp "$here/../import/data/models/blender_crate.fbx" models/crate.FBX
cp "$tire" models/
if run_in "$work/level" "a Blender level"; then
    quit "a Blender level"
    grep -qF 'Importing FBX Node: WBfloor' stdout.txt || fail "the level's nodes were not read: '$(cat stdout.txt)'"
    grep -qxF 'Mesh found: Crate' stdout.txt || fail "the placed model was not read"
fi

# 2. A square configured size keeps a square window. The window's close
#    button, as a window manager reports it, ends the game as Esc does: the
#    shutdown runs while the window exists, and the exit code is 0.
mkdir -p "$work/square/models" && cd "$work/square"
cp "$tire" models/
printf 'width=800\nheight=800\n' >config.ini
if run_in "$work/square" "a square window"; then
    size=$(e2e_wait_size 800x800)
    [ "$size" = 800x800 ] || fail "configured 800x800 window is $size"
    [ "$(cat config.ini)" = "$(printf 'width=800\nheight=800')" ] || fail "an existing config.ini was changed"
    e2e_close || fail "the close request could not be sent"
    e2e_wait_exit 30
    [ "$E2E_EXIT" = 0 ] || fail "the close button ended the game with exit code $E2E_EXIT"
fi

# 3. No display: the window message, then the GLEW error line, exit code 1.
mkdir "$work/nodisplay" && cd "$work/nodisplay"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$KUVO" >stdout.txt 2>stderr.txt
code=$?
[ "$code" = 1 ] || fail "without a display the exit code is $code"
[ "$(cat stdout.txt)" = "Could not create window" ] || fail "stdout is '$(cat stdout.txt)'"
grep -qE '^Error: .+$' stderr.txt || fail "stderr is '$(cat stderr.txt)'"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$KUVO" >both.txt 2>&1
grep -qE '^Could not create windowError: .+' both.txt || fail "messages out of order: '$(cat both.txt)'"

# 4. No "tire" model: one line naming it, then the shutdown tail, exit code 1.
mkdir "$work/notire" && cd "$work/notire"
timeout 60 "$KUVO" >stdout.txt 2>stderr.txt
code=$?
[ "$code" = 1 ] || fail "without a tire model the exit code is $code"
grep -qxF 'Error: no model "tire" to build the vehicle from' stdout.txt ||
    fail "no line names the missing tire: '$(cat stdout.txt)'"

for dir in defaults level square nodisplay notire; do
    if [ -f "$work/$dir/stderr.txt" ] && e2e_sanitizer_report "$work/$dir" >/dev/null; then
        fail "$dir: sanitizer report: $(e2e_sanitizer_report "$work/$dir" | head -n 1)"
    fi
done
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
for dir in defaults level square; do
    echo "---- $dir"; tail -n 20 "$work/$dir/stdout.txt" "$work/$dir/stderr.txt" 2>/dev/null
done
exit 1
