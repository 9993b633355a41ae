# Drives the real game binary from outside, for the end-to-end tests and
# scripts/screenshots. Source it, set KUVO (the game binary), for
# e2e_install KUVO_DATA (the folder the game runs from: shader/, levels/,
# models/, textures/) and for e2e_close E2E_CLOSE_REQUEST (the build's
# e2e_close_request program), then:
#
#   e2e_start_display [WxHxDEPTH]  a private Xvfb of its own (1280x1024x24),
#                                  exported as DISPLAY
#   e2e_install DIR                a copy of KUVO_DATA in DIR, for the game to run from
#   e2e_start_game DIR [VAR=value...]
#                                  the game in DIR (stdout.txt, stderr.txt there)
#   e2e_wait_window [SECONDS]      waits for the game's window: E2E_WINDOW
#   e2e_wait_running [SECONDS]     waits until the race clock moves: the main loop
#                                  runs and answers keys
#   e2e_key KEY...                 key presses sent to the window (xdotool names)
#   e2e_resize WxH...              asks the window for each size in turn, back to
#                                  back, so that the game finds them all queued
#   e2e_wait_size WxH [SECONDS]    waits until the window is WxH (for at most 5
#                                  seconds); prints the last size seen
#   e2e_key_down KEY, e2e_key_up KEY
#                                  a key held down and let go again
#   e2e_capture FILE.png           the window's picture (xwd, ImageMagick)
#   e2e_differing_pixels A B [WxH+X+Y]
#                                  how many pixels of two captures differ (within
#                                  the region, from the window's top left)
#   e2e_wait_steady FILE.png WxH+X+Y [SPAN [SECONDS]]
#                                  waits until the region has not changed for
#                                  SPAN seconds (1.2); FILE.png is the last capture
#   e2e_wait_change FILE.png REFERENCE.png WxH+X+Y [SECONDS]
#                                  captures FILE.png until the region differs from
#                                  REFERENCE.png's (for at most 5 seconds)
#   e2e_close                      the close request a window manager sends
#                                  when its close button is pressed
#                                  (WM_DELETE_WINDOW), not a destroyed window
#   e2e_quit [SECONDS]             Esc, then e2e_wait_exit, then Esc let go
#   e2e_wait_exit [SECONDS]        E2E_EXIT: the exit code, or "hang" (then killed)
#   e2e_sanitizer_report DIR       prints the sanitizer lines of DIR/stderr.txt
#   e2e_stop_display
#
# Every wait is bounded by the clock, however long each look takes (a
# capture of a big screen on a busy machine can take a second).
#
# Every server and game it starts is ended by its process id, on
# e2e_stop_display or when the shell exits. Each test can run on a display of
# its own, so several can run at once.

E2E_SANITIZER_PATTERN='ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|WARNING: ThreadSanitizer|ERROR: ThreadSanitizer|SUMMARY: [A-Za-z]+Sanitizer'
E2E_XVFB_PID=""
E2E_GAME_PID=""
E2E_WINDOW=""
E2E_EXIT=""

e2e_cleanup() {
    [ -n "$E2E_GAME_PID" ] && kill -9 "$E2E_GAME_PID" 2>/dev/null
    [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
    E2E_GAME_PID=""
    E2E_XVFB_PID=""
}
trap e2e_cleanup EXIT

e2e_start_display() {
    local size=${1:-1280x1024x24} file
    file=$(mktemp)
    # Xvfb picks a free display number and writes it to the descriptor once
    # it accepts clients. Without -noreset it resets whenever its last client
    # leaves, and a client connecting in that moment (the game, while xdotool
    # looks for its window) is turned away.
    Xvfb -displayfd 3 -noreset -screen 0 "$size" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq 200); do
        if [ -s "$file" ]; then
            export DISPLAY=":$(head -n 1 "$file")"
            rm -f "$file"
            return 0
        fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$file"
    echo "e2e: Xvfb did not start" >&2
    return 1
}

e2e_stop_display() {
    [ -n "$E2E_XVFB_PID" ] || return 0
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
}

e2e_install() {
    mkdir -p "$1"
    cp -r "$KUVO_DATA"/. "$1"/
}

e2e_start_game() {
    local dir=$1
    shift
    (cd "$dir" && exec env "$@" "$KUVO" >stdout.txt 2>stderr.txt) &
    E2E_GAME_PID=$!
    E2E_WINDOW=""
    E2E_EXIT=""
}

# Fails when the game ends or no window shows within the time. The window is
# found by the game's process, whatever its title (tests check the title).
e2e_wait_window() {
    local seconds=${1:-60} id
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            E2E_WINDOW=$id
            return 0
        fi
        kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Keys sent while the game still starts up may never reach it, so tests wait
# for the loop before they press anything. The clock has to move twice: the
# first change may be only the first frame replacing an empty window.
E2E_CLOCK_REGION=300x40+0+0
e2e_wait_running() {
    local seconds=${1:-60} before after changes=0
    before=$(mktemp --suffix=.png)
    after=$(mktemp --suffix=.png)
    e2e_capture "$before"
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        kill -0 "$E2E_GAME_PID" 2>/dev/null || break
        e2e_capture "$after"
        if [ "$(e2e_differing_pixels "$before" "$after" $E2E_CLOCK_REGION)" != 0 ]; then
            changes=$((changes + 1))
            if [ $changes -ge 2 ]; then
                rm -f "$before" "$after"
                return 0
            fi
        fi
        cp "$after" "$before"
    done
    rm -f "$before" "$after"
    return 1
}

e2e_key() { xdotool key --window "$E2E_WINDOW" "$@" 2>/dev/null; }

# One xdotool chain, without --sync: the sizes reach the window system within
# a moment of each other, each with its own report queued for the game, which
# reads them all in one event poll. (Separate xdotool calls are often far
# enough apart for the game to handle each report alone.)
e2e_resize() {
    local size chain=()
    for size in "$@"; do
        chain+=(windowsize "$E2E_WINDOW" "${size%x*}" "${size#*x}")
    done
    xdotool "${chain[@]}" 2>/dev/null
}

e2e_wait_size() {
    local want=$1 seconds=${2:-5} size=""
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        size=$(xdotool getwindowgeometry "$E2E_WINDOW" 2>/dev/null | sed -nE 's/^ *Geometry: ([0-9]+x[0-9]+).*/\1/p')
        [ "$size" = "$want" ] && break
        sleep 0.1
    done
    echo "$size"
}
e2e_key_down() { xdotool keydown --window "$E2E_WINDOW" "$1" 2>/dev/null; }
e2e_key_up() { xdotool keyup --window "$E2E_WINDOW" "$1" 2>/dev/null; }

e2e_close() { "$E2E_CLOSE_REQUEST" "$E2E_WINDOW"; }

e2e_capture() { xwd -id "$E2E_WINDOW" -silent | convert xwd:- "$1"; }

e2e_differing_pixels() {
    if [ $# -lt 3 ]; then
        compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
        return
    fi
    local a b
    a=$(mktemp --suffix=.png)
    b=$(mktemp --suffix=.png)
    convert "$1" -crop "$3" +repage "$a"
    convert "$2" -crop "$3" +repage "$b"
    compare -metric AE "$a" "$b" null: 2>&1 | cut -d' ' -f1
    rm -f "$a" "$b"
}

e2e_wait_steady() {
    local file=$1 region=$2 span=${3:-1.2} seconds=${4:-15} previous since
    previous=$(mktemp --suffix=.png)
    e2e_capture "$previous"
    since=$(date +%s.%N)
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        e2e_capture "$file"
        if [ "$(e2e_differing_pixels "$previous" "$file" "$region")" != 0 ]; then
            since=$(date +%s.%N)
            cp "$file" "$previous"
        elif awk -v a="$since" -v b="$(date +%s.%N)" -v s="$span" 'BEGIN { exit !(b - a >= s) }'; then
            rm -f "$previous"
            return 0
        fi
    done
    rm -f "$previous"
    return 1
}

# Captures FILE until its REGION differs from REFERENCE's, for at most
# SECONDS; returns 1 if it never does. A loaded machine may take a while to
# draw the frame that shows what a key did.
e2e_wait_change() {
    local file=$1 reference=$2 region=$3 seconds=${4:-5}
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        e2e_capture "$file"
        [ "$(e2e_differing_pixels "$reference" "$file" "$region")" != 0 ] && return 0
        sleep 0.2
    done
    return 1
}

e2e_wait_exit() {
    local seconds=${1:-30}
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$E2E_GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$E2E_GAME_PID" 2>/dev/null; then
        kill -9 "$E2E_GAME_PID" 2>/dev/null
        wait "$E2E_GAME_PID" 2>/dev/null
        E2E_EXIT=hang
    else
        wait "$E2E_GAME_PID"
        E2E_EXIT=$?
    fi
    E2E_GAME_PID=""
}

# xdotool presses a key through XTEST while the window has the focus and
# sends the release to the window; once Esc has closed it, the release goes
# nowhere and the server holds Esc down, repeating it into the next game on
# the display, which then quits at once. The release through XTEST ends that.
e2e_quit() {
    e2e_key Escape
    e2e_wait_exit "${1:-30}"
    xdotool keyup Escape 2>/dev/null || true
}

e2e_sanitizer_report() { grep -E "$E2E_SANITIZER_PATTERN" "$1/stderr.txt"; }
