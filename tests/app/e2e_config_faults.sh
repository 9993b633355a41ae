#!/usr/bin/env bash
# Runs the real game binary on the first run's settings file going wrong, each
# run on an X display of its own: killed while it writes "config.ini" (strace
# kills it at that write), then a normal run in the same folder; the write
# failing for want of space; and a file with a bad value. Each run that lives
# must show its window, run, and quit with Esc and exit code 0.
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
work=$(realpath "$work")
tracer=""
trap 'detach_tracer; e2e_cleanup; rm -rf "$work"' EXIT

# The game, stopped until strace is attached: it stops itself, then becomes
# the game in the same process, so the process id names its temporary file
# ("config.ini.tmp-PID-0" in a fresh folder) before it starts.
stopped="$work/stopped_kuvo"
printf '#!/bin/sh\nkill -STOP $$\nexec "%s"\n' "$KUVO_BINARY" >"$stopped"
chmod +x "$stopped"

# Starts the game in DIR with strace attached to it, which makes its first
# write to its temporary settings file fail as ACTION says
# (error=ENOSPC, signal=SIGKILL); strace's log is DIR/strace.txt. Only that
# file's writes are traced (-P), so no other write of any thread is touched.
start_traced_game() {
    local dir=$1 action=$2 pid state=""
    KUVO=$stopped e2e_start_game "$dir"
    pid=$E2E_GAME_PID
    for _ in $(seq 200); do
        state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)
        [ "$state" = T ] && break
        sleep 0.05
    done
    [ "$state" = T ] || { fail "$dir: the game never stopped to be traced"; return 1; }
    strace -f -y -o "$dir/strace.txt" -P "$dir/config.ini.tmp-$pid-0" -e trace=write \
        -e inject=write:"$action":when=1 -p "$pid" 2>"$dir/strace.err" &
    tracer=$!
    for _ in $(seq 200); do
        [ "$(sed -n 's/^TracerPid:\t//p' "/proc/$pid/status" 2>/dev/null)" = "$tracer" ] && break
        sleep 0.05
    done
    kill -CONT "$pid"
}

# Ends strace (which lets the game go on untraced, at full speed) once its
# fault went in, or at once.
detach_tracer() {
    [ -n "$tracer" ] || return 0
    if [ "${1:-}" = after_fault ]; then
        for _ in $(seq 600); do
            grep -qE '\(INJECTED\)|= \?$' "$2/strace.txt" 2>/dev/null && break
            kill -0 "$tracer" 2>/dev/null || break
            sleep 0.1
        done
    fi
    kill "$tracer" 2>/dev/null
    wait "$tracer" 2>/dev/null
    tracer=""
}

# Runs the game in DIR until its race clock moves, then quits it with Esc.
# The game must be started (E2E_GAME_PID) on the current display.
run_and_quit() {
    local what=$1
    if e2e_wait_window 90; then
        e2e_wait_running 60 || fail "$what: the race clock never moved"
        e2e_quit 30
        [ "$E2E_EXIT" = 0 ] || fail "$what: Esc ended the game with exit code $E2E_EXIT"
    else
        e2e_wait_exit 0
        fail "$what: no window appeared (exit $E2E_EXIT)"
        return 1
    fi
}

# The write the traced run's fault hit must have been the settings file's.
injected_into_settings() {
    local hit
    hit=$(grep -E '^[0-9]+ +write\(' "$1/strace.txt" | head -n 1)
    echo "$hit" | grep -qE 'config\.ini\.tmp-[0-9]+-0>' || fail "$2: the fault hit no settings write: '$hit'"
}

temporaries() { (cd "$1" && ls -A | grep -E '^config\.ini\.tmp-' || true); }

# 1. Killed at its write to the settings file: no config.ini, only the killed
#    run's temporary file. The next run writes the whole default file.
mkdir -p "$work/killed/models" && cp "$tire" "$work/killed/models/"
e2e_start_display || exit 1
# (bash would report the kill on standard error)
{
    start_traced_game "$work/killed" signal=SIGKILL
    e2e_wait_exit 60
    detach_tracer
} 2>/dev/null
[ "$E2E_EXIT" = 137 ] || fail "killed run: exit $E2E_EXIT, not killed"
injected_into_settings "$work/killed" "killed run"
[ -e "$work/killed/config.ini" ] && fail "killed run left a config.ini: '$(head -c 80 "$work/killed/config.ini" | tr '\n' '|')'"
left=$(temporaries "$work/killed")
[ "$(echo "$left" | grep -c .)" = 1 ] || fail "killed run: expected its temporary file, found '$left'"
e2e_start_game "$work/killed"
if run_and_quit "the run after the killed one"; then
    cmp -s "$work/killed/config.ini" "$expected_config" || fail "the run after the killed one wrote another config.ini"
    grep -E '^(Could not write|config\.ini:)' "$work/killed/stdout.txt" &&
        fail "the run after the killed one printed a settings line"
    [ "$(temporaries "$work/killed")" = "$left" ] || fail "the temporary files changed: '$(temporaries "$work/killed")'"
fi
e2e_stop_display

# 2. No space for the settings file: one line, no file at all, and the game
#    runs with the defaults.
mkdir -p "$work/nospace/models" && cp "$tire" "$work/nospace/models/"
e2e_start_display || exit 1
start_traced_game "$work/nospace" error=ENOSPC
detach_tracer after_fault "$work/nospace"
run_and_quit "the run without space"
e2e_stop_display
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
if e2e_wait_window 90; then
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
    echo "---- $dir"
    tail -n 20 "$work/$dir/stdout.txt" "$work/$dir/stderr.txt" "$work/$dir/strace.err" 2>/dev/null
done
exit 1
