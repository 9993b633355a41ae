# Shell helpers for running the real game on an X server of its own and
# looking at its window from outside. Sourced by the end-to-end tests and by
# scripts/screenshots; needs Xvfb, xdotool, xwd (x11-apps) and ImageMagick.

# Starts an Xvfb of SIZE (WxHxDEPTH) on a free display and points DISPLAY at
# it, so that runs in parallel never share a screen. Sets xvfb_pid.
start_xvfb() {
    local size=$1 numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$numberfile" 2>/dev/null &
    xvfb_pid=$!
    # Xvfb writes the display number, then a newline, once it takes clients.
    for _ in $(seq 100); do
        [ "$(wc -l <"$numberfile")" -ge 1 ] && break
        sleep 0.1
    done
    local number
    number=$(head -n 1 "$numberfile")
    rm -f "$numberfile"
    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

stop_xvfb() {
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
}

# Waits for the window of PID and prints its id.
window_of() {
    local pid=$1 id=""
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Writes the window's current contents to FILE (PNG).
capture() {
    xwd -id "$1" -silent | convert xwd:- "$2"
}

# Sends Esc and sets exit_code to the game's exit code ("timeout" when it
# did not end within 10 seconds, after which it is killed).
quit_with_esc() {
    local pid=$1 id=$2
    xdotool key --window "$id" Escape 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        exit_code=timeout
        return
    fi
    wait "$pid"
    exit_code=$?
}
