#!/usr/bin/env bash
# Runs the real game binary in empty working directories: the default settings
# file, the window's title, size and aspect rule, Esc, and the start-up failure
# without a display.
set -uo pipefail
kuvo=$1
data="$(cd "$(dirname "$0")/data" && pwd)"
expected_config="$data/default_config.ini"
# The vehicle is built from the shipped "tire" model; without it the game stops.
tire="$(cd "$(dirname "$0")/../../data/models" && pwd)/tire.FBX"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waits for the window of PID and prints its id.
window_of() {
    local pid=$1 id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Polls until the window is WxH; prints the last size seen.
wait_for_size() {
    local id=$1 want=$2 size=""
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        size="${WIDTH}x${HEIGHT}"
        [ "$size" = "$want" ] && break
        sleep 0.1
    done
    echo "$size"
}

# Sends Esc and sets exit_code to the game's exit code.
quit_with_esc() {
    local pid=$1 id=$2
    xdotool key --window "$id" Escape 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        exit_code=timeout
        return
    fi
    wait "$pid"
    exit_code=$?
}

# 1. No "config.ini": the default file, a 1024x768 window titled "Kuvo 1.0",
#    a resize bent back to the aspect ratio, and Esc.
mkdir -p "$work/defaults/models" && cd "$work/defaults"
cp "$tire" models/
"$kuvo" >stdout.txt 2>stderr.txt &
pid=$!
if id=$(window_of $pid); then
    [ "$(xdotool getwindowname "$id")" = "Kuvo 1.0" ] || fail "title is '$(xdotool getwindowname "$id")'"
    size=$(wait_for_size "$id" 1024x768)
    [ "$size" = 1024x768 ] || fail "default window is $size"
    cmp -s config.ini "$expected_config" || fail "config.ini differs from the defaults"
    xdotool windowsize "$id" 1600 900
    size=$(wait_for_size "$id" 1200x900)
    [ "$size" = 1200x900 ] || fail "1600x900 was set back to $size, not 1200x900"
    quit_with_esc $pid "$id"
    [ "$exit_code" = 0 ] || fail "Esc ended with exit code $exit_code"
    # Without a level file: the importer's failure lines, an empty level.
    grep -qxF 'Error returned: Unable to open file "levels/level1.FBX"' stdout.txt ||
        fail "no failure line for the missing level: '$(cat stdout.txt)'"
    [ "$(grep -cxF '======================' stdout.txt)" = 2 ] || fail "the level's rules are missing"
    grep -qxF 'Importing FBX Level...' stdout.txt || fail "the level was not imported"
else
    fail "no window appeared"; kill -9 $pid 2>/dev/null
fi

# 1b. A level file exported by Blender, with a model file: the game imports
#     it, runs and quits cleanly.
mkdir -p "$work/level/levels" "$work/level/models" && cd "$work/level"
cp "$data/../../import/data/levels/blender_level.fbx" levels/level1.FBX
cp "$data/../../import/data/models/blender_crate.fbx" models/crate.FBX
cp "$tire" models/
"$kuvo" >stdout.txt 2>stderr.txt &
pid=$!
if id=$(window_of $pid); then
    quit_with_esc $pid "$id"
    [ "$exit_code" = 0 ] || fail "Esc ended the game with a level with exit code $exit_code"
    grep -qF 'Importing FBX Node: WBfloor' stdout.txt || fail "the level's nodes were not read: '$(cat stdout.txt)'"
    grep -qxF 'Mesh found: Crate' stdout.txt || fail "the placed model was not read"
else
    fail "no window appeared with a level"; kill -9 $pid 2>/dev/null
fi

# 2. A square configured size keeps a square window.
mkdir -p "$work/square/models" && cd "$work/square"
cp "$tire" models/
printf 'width=800\nheight=800\n' >config.ini
"$kuvo" >stdout.txt 2>stderr.txt &
pid=$!
if id=$(window_of $pid); then
    size=$(wait_for_size "$id" 800x800)
    [ "$size" = 800x800 ] || fail "configured 800x800 window is $size"
    [ "$(cat config.ini)" = "$(printf 'width=800\nheight=800')" ] || fail "an existing config.ini was changed"
    quit_with_esc $pid "$id"
    [ "$exit_code" = 0 ] || fail "Esc ended with exit code $exit_code"
else
    fail "no window appeared for the square config"; kill -9 $pid 2>/dev/null
fi

# 3. No display: the window message, then the GLEW error line, exit code 1.
mkdir "$work/nodisplay" && cd "$work/nodisplay"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$kuvo" >stdout.txt 2>stderr.txt
code=$?
[ "$code" = 1 ] || fail "without a display the exit code is $code"
[ "$(cat stdout.txt)" = "Could not create window" ] || fail "stdout is '$(cat stdout.txt)'"
grep -qE '^Error: .+$' stderr.txt || fail "stderr is '$(cat stderr.txt)'"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$kuvo" >both.txt 2>&1
grep -qE '^Could not create windowError: .+' both.txt || fail "messages out of order: '$(cat both.txt)'"

# 4. No "tire" model: one line naming it, then the shutdown tail, exit code 1.
mkdir "$work/notire" && cd "$work/notire"
timeout 60 "$kuvo" >stdout.txt 2>stderr.txt
code=$?
[ "$code" = 1 ] || fail "without a tire model the exit code is $code"
grep -qxF 'Error: no model "tire" to build the vehicle from' stdout.txt ||
    fail "no line names the missing tire: '$(cat stdout.txt)'"

if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
exit 1
