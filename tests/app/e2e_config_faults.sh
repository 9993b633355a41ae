#!/usr/bin/env bash
# Runs the real game binary on the first run's settings file going wrong, on
# an X display of its own: killed while it writes "config.ini" (strace kills
# it at that write), then a normal run in the same folder; the write failing
# for want of space; and a file with a bad value. Each run that lives must
# show its window, run, and quit with Esc and exit code 0.
#
#   e2e_config_faults.sh KUVO
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO_BINARY=$(realpath "$1")
KUVO=$KUVO_BINARY
expected_config="$here/data/default_config.ini"
# The vehicle is built from the shipped "tire" model; without it the game stops.
tire="$here/../../data/models/tire.FBX"
# shellcheck source=../e2e/kuvo_e2e.sh
source "$here/../e2e/kuvo_e2e.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v strace >/dev/null || { echo "FAIL: strace is missing (scripts/setup installs it)"; exit 1; }

work=$(mktemp -d)
traced_game=""
trap 'end_traced_game; e2e_cleanup; rm -rf "$work"' EXIT

# The game under strace, which makes its first write fail as TRACE_ACTION
# says. That write is the settings file's, before any other file or the
# window: the log shows which file it went to. The leak check cannot run under
# strace, which already traces the game.
traced="$work/traced_kuvo"
cat >"$traced" <<EOF
#!/bin/sh
exec env ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}detect_leaks=0" \\
    strace -f -y -o strace.txt -e trace=write -e inject=write:"\$TRACE_ACTION":when=1 "$KUVO_BINARY"
EOF
chmod +x "$traced"

# Under strace the game is the tracer's child, and killing the tracer would
# set it free: a traced game that is still there is ended by its own id.
start_traced_game() {
    KUVO=$traced e2e_start_game "$@"
    traced_game=""
    for _ in $(seq 100); do
        traced_game=$(pgrep -P "$E2E_GAME_PID" | head -n 1)
        [ -n "$traced_game" ] && return 0
        kill -0 "$E2E_GAME_PID" 2>/dev/null || return 0
        sleep 0.05
    done
}
end_traced_game() {
    if [ -n "$traced_game" ] && [ "$(readlink "/proc/$traced_game/exe" 2>/dev/null)" = "$KUVO_BINARY" ]; then
        kill -9 "$traced_game" 2>/dev/null
    fi
    traced_game=""
}

# The window of the game on this display. Under strace the game is not the
# process started, so the window is found by its title.
wait_window() {
    for _ in $(seq 600); do
        E2E_WINDOW=$(xdotool search --onlyvisible --name '^Kuvo 1\.0$' 2>/dev/null | head -n 1)
        [ -n "$E2E_WINDOW" ] && return 0
        kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Runs the game (STARTER: e2e_start_game or start_traced_game) in DIR until
# its race clock moves, then quits it with Esc; each run on a display of its
# own, so that no window of another run is found.
run_and_quit() {
    local starter=$1 dir=$2 what=$3 result=0
    shift 3
    e2e_start_display || { fail "$what: no display"; return 1; }
    "$starter" "$dir" "$@"
    if wait_window; then
        e2e_wait_running 60 || fail "$what: the race clock never moved"
        e2e_quit 30
        [ "$E2E_EXIT" = 0 ] || fail "$what: Esc ended the game with exit code $E2E_EXIT"
    else
        end_traced_game
        e2e_wait_exit 0
        fail "$what: no window appeared (exit $E2E_EXIT)"
        result=1
    fi
    end_traced_game
    e2e_stop_display
    return $result
}

# The first write of the traced run must have been the settings file's.
injected_into_settings() {
    local first
    first=$(grep -m 1 -E '^[0-9]+ +write\(' "$1/strace.txt")
    echo "$first" | grep -qE 'config\.ini\.tmp-[0-9]+-[0-9]+>' || fail "$2: the fault hit another write: '$first'"
}

temporaries() { (cd "$1" && ls -A | grep -E '^config\.ini\.tmp-' || true); }

# 1. Killed at its write to the settings file: no config.ini, only the killed
#    run's temporary file. The next run writes the whole default file.
mkdir -p "$work/killed/models" && cp "$tire" "$work/killed/models/"
start_traced_game "$work/killed" TRACE_ACTION=signal=SIGKILL
for _ in $(seq 600); do
    kill -0 "$E2E_GAME_PID" 2>/dev/null || break
    sleep 0.1
done
end_traced_game
# (bash would report the kill on standard error)
e2e_wait_exit 0 2>/dev/null
[ "$E2E_EXIT" = 137 ] || fail "killed run: exit $E2E_EXIT, not killed"
injected_into_settings "$work/killed" "killed run"
[ -e "$work/killed/config.ini" ] && fail "killed run left a config.ini: '$(head -c 80 "$work/killed/config.ini" | tr '\n' '|')'"
left=$(temporaries "$work/killed")
[ "$(echo "$left" | grep -c .)" = 1 ] || fail "killed run: expected its temporary file, found '$left'"
if run_and_quit e2e_start_game "$work/killed" "the run after the killed one"; then
    cmp -s "$work/killed/config.ini" "$expected_config" || fail "the run after the killed one wrote another config.ini"
    grep -E '^(Could not write|config\.ini:)' "$work/killed/stdout.txt" &&
        fail "the run after the killed one printed a settings line"
    [ "$(temporaries "$work/killed")" = "$left" ] || fail "the temporary files changed: '$(temporaries "$work/killed")'"
fi

# 2. No space for the settings file: one line, no file at all, and the game
#    runs with the defaults.
mkdir -p "$work/nospace/models" && cp "$tire" "$work/nospace/models/"
run_and_quit start_traced_game "$work/nospace" "the run without space" TRACE_ACTION=error=ENOSPC
injected_into_settings "$work/nospace" "run without space"
lines=$(grep -E '^(Could not write|config\.ini:)' "$work/nospace/stdout.txt")
[ "$lines" = "Could not write config.ini: No space left on device" ] ||
    fail "the run without space printed '$lines'"
[ -e "$work/nospace/config.ini" ] && fail "the run without space left a config.ini"
[ -z "$(temporaries "$work/nospace")" ] || fail "the run without space left '$(temporaries "$work/nospace")'"

# 3. A width outside its range: one line naming it, the default width, and
#    the file as it was.
mkdir -p "$work/badwidth/models" && cp "$tire" "$work/badwidth/models/"
printf 'width=-800\nheight=768\n' >"$work/badwidth/config.ini"
e2e_start_display || exit 1
e2e_start_game "$work/badwidth"
if wait_window; then
    size=$(e2e_wait_size 1024x768)
    [ "$size" = 1024x768 ] || fail "with width=-800 the window is $size"
    e2e_wait_running 60 || fail "with width=-800 the race clock never moved"
    e2e_quit 30
    [ "$E2E_EXIT" = 0 ] || fail "with width=-800 Esc ended the game with exit code $E2E_EXIT"
else
    e2e_wait_exit 0
    fail "with width=-800 no window appeared (exit $E2E_EXIT)"
fi
e2e_stop_display
lines=$(grep -E '^config\.ini:' "$work/badwidth/stdout.txt")
[ "$lines" = "config.ini: width=-800 is outside 50 to 1680; using 1024" ] || fail "with width=-800 the game printed '$lines'"
[ "$(cat "$work/badwidth/config.ini")" = "$(printf 'width=-800\nheight=768')" ] || fail "the file with width=-800 was changed"

for dir in killed nospace badwidth; do
    if [ -f "$work/$dir/stderr.txt" ] && e2e_sanitizer_report "$work/$dir" >/dev/null; then
        fail "$dir: sanitizer report: $(e2e_sanitizer_report "$work/$dir" | head -n 1)"
    fi
done
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
for dir in killed nospace badwidth; do
    echo "---- $dir"; tail -n 20 "$work/$dir/stdout.txt" "$work/$dir/stderr.txt" 2>/dev/null
done
exit 1
