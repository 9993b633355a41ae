#!/usr/bin/env bash
# Makes the writing of the default "config.ini" fail, one case of
# config_write_faults.table a line, each in an empty folder of its own: the
# failing run, what it printed and left behind, then a clean run in the same
# folder. Prints one line per case and exits 1 when any case failed.
#
#   config_write_faults.sh CONFIG_PROBE DEFAULT_CONFIG_INI [TABLE]
#
# CONFIG_PROBE loads the settings as the game's start-up does and prints them
# on one line ("settings: read=0 flags=0x328 ..."); DEFAULT_CONFIG_INI is the
# file a run without one must write, byte for byte.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe=$(realpath "$1")
default_config=$(realpath "$2")
table=${3:-$here/config_write_faults.table}

for tool in strace prlimit setpriv; do
    command -v "$tool" >/dev/null || { echo "config_write_faults: $tool is missing (scripts/setup installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
# The leak check at exit cannot run under strace (a traced process cannot be
# traced again by the check's own tracer); the clean runs keep it.
traced_env=(env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")

defaults='read=0 flags=0x328 mipmapMode=2 renderMode=0 width=1024 height=768 depth=32 frequency=60'

# The number of the first call of SYSCALL that names the temporary file, in a
# run with no fault (the probe makes the same calls every run); 1 when no
# such call is made without a fault (renameat2 is made only after a refused
# link).
call_number() {
    local syscall=$1 dir=$2 log number
    log=$(mktemp)
    (cd "$dir" && "${traced_env[@]}" strace -f -y -o "$log" -e trace="$syscall" "$probe" >/dev/null 2>&1)
    number=$(grep -E "^[0-9]+ +$syscall\(" "$log" | grep -n 'config\.ini\.tmp-' | head -n 1 | cut -d: -f1)
    rm -f "$log" "$dir"/config.ini "$dir"/config.ini.tmp-*
    echo "${number:-1}"
}

# Lists the temporary files in DIR.
temporaries() { (cd "$1" && ls -A | grep -E '^config\.ini\.tmp-' || true); }

# Runs one case; prints its problems, one a line (nothing when it passed).
run_case() {
    local fault=$1 after=$2 line=$3 dir=$4
    local status=0 printed settings other
    : >"$dir.out"
    case $fault in
        # The limit holds for every file the run writes, so it prints into a
        # pipe, which has none.
        fsize:*)
            (cd "$dir" && trap '' XFSZ && exec prlimit --fsize="${fault#fsize:}" "$probe") 2>&1 | cat >"$dir.out"
            status=${PIPESTATUS[0]}
            ;;
        fsize-kill:*)
            (cd "$dir" && exec prlimit --fsize="${fault#fsize-kill:}" "$probe") 2>&1 | cat >"$dir.out"
            status=${PIPESTATUS[0]}
            ;;
        readonly)
            chmod 0555 "$dir"
            if [ "$(id -u)" = 0 ]; then
                (cd "$dir" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$probe") >"$dir.out" 2>"$dir.err"
            else
                (cd "$dir" && exec "$probe") >"$dir.out" 2>"$dir.err"
            fi
            status=$?
            chmod 0755 "$dir"
            ;;
        race)
            # Stopped at its fsync, the writer has its temporary file whole
            # but not yet named; the other run's file appears then, made as
            # that run would make it: never over a file that exists.
            local number log="$dir.strace"
            number=$(call_number fsync "$dir")
            (cd "$dir" && exec "${traced_env[@]}" strace -f -o "$log" -e trace=fsync \
                -e inject=fsync:signal=SIGSTOP:when="$number" "$probe") >"$dir.out" 2>"$dir.err" &
            # A traced process shows as stopped ("t") at every system call
            # it makes, so only strace's own report of the stop says the
            # writer has reached its fsync.
            local tracer=$! pid="" stopped="" deadline=$((SECONDS + 30))
            while [ $SECONDS -lt $deadline ]; do
                if grep -q -F -- '--- stopped by SIGSTOP ---' "$log" 2>/dev/null; then
                    stopped=yes
                    break
                fi
                sleep 0.05
            done
            pid=$(pgrep -P "$tracer" | head -n 1)
            if [ -z "$stopped" ]; then
                echo "the writer never stopped at its fsync"
                [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
                kill -9 "$tracer" 2>/dev/null
                wait "$tracer"
                return
            fi
            [ -e "$dir/config.ini" ] && echo "config.ini exists before the writer named it"
            if (set -C && printf 'width=800\n' >"$dir/config.ini") 2>/dev/null; then
                ls -i "$dir/config.ini" >"$dir.theirs"
            else
                echo "the other run could not make its config.ini"
            fi
            kill -CONT "$pid"
            wait "$tracer"
            status=$?
            ;;
        *)
            # SYSCALL:ACTION,...: each fault on the writer's own call.
            local injection syscall injects=() traces=() log="$dir.strace"
            IFS=, read -ra injections <<<"$fault"
            for injection in "${injections[@]}"; do
                syscall=${injection%%:*}
                injects+=(-e "inject=$injection:when=$(call_number "$syscall" "$dir")")
                traces+=("$syscall")
            done
            (cd "$dir" && exec "${traced_env[@]}" strace -f -y -o "$log" -e trace="$(IFS=,; echo "${traces[*]}")" \
                "${injects[@]}" "$probe") >"$dir.out" 2>"$dir.err"
            status=$?
            # The fault must have hit the writer's call, not another.
            local hit
            if [ $status -gt 128 ]; then
                hit=$(grep -E '^[0-9]+ +[a-z0-9]+\(' "$log" | tail -n 1)
            else
                hit=$(grep -F '(INJECTED)' "$log")
                [ "$(grep -c -F '(INJECTED)' "$log")" = "${#injections[@]}" ] || echo "not every fault was injected: $(cat "$log")"
            fi
            echo "$hit" | grep -q -v 'config\.ini\.tmp-' && echo "a fault hit another call: $hit"
            ;;
    esac

    # What it printed: the settings when it lived, and the line of the case.
    settings=$(grep '^settings: ' "$dir.out")
    other=$(grep -v '^settings: ' "$dir.out")
    [ -s "$dir.err" ] && echo "standard error: $(head -c 500 "$dir.err")"
    case $after in
        temp | whole+temp)
            [ $status -gt 128 ] || echo "expected the run to be killed, exit $status"
            ;;
        *)
            [ $status = 0 ] || echo "exit $status"
            [ "$settings" = "settings: $defaults" ] || echo "settings not the defaults: '$settings'"
            ;;
    esac
    if [ "$line" = - ]; then
        [ -z "$other" ] || echo "printed '$other', expected nothing"
    else
        [ "$other" = "$line" ] || echo "printed '$other', expected '$line'"
    fi

    # What it left behind.
    local left
    left=$(temporaries "$dir")
    case $after in
        absent | whole | theirs) [ -z "$left" ] || echo "temporary file left: $left" ;;
        temp | whole+temp) [ "$(echo "$left" | wc -l)" = 1 ] && [ -n "$left" ] || echo "expected one temporary file, found: '$left'" ;;
    esac
    case $after in
        absent | temp) [ ! -e "$dir/config.ini" ] && [ ! -L "$dir/config.ini" ] || echo "config.ini exists: '$(head -c 80 "$dir/config.ini" | tr '\n' '|')'" ;;
        whole | whole+temp) cmp -s "$dir/config.ini" "$default_config" || echo "config.ini is not the default file: '$(head -c 80 "$dir/config.ini" 2>/dev/null | tr '\n' '|')'" ;;
        theirs)
            [ "$(cat "$dir/config.ini")" = width=800 ] || echo "the other run's config.ini was changed: '$(head -c 80 "$dir/config.ini" | tr '\n' '|')'"
            [ "$(ls -i "$dir/config.ini")" = "$(cat "$dir.theirs" 2>/dev/null)" ] || echo "the other run's config.ini was replaced"
            ;;
        *) echo "unknown outcome '$after'" ;;
    esac

    # A clean run afterwards: it writes the default file whole where none is
    # and runs with the defaults; a file that is there is read and kept.
    local before_clean
    before_clean=$(temporaries "$dir")
    (cd "$dir" && exec "$probe") >"$dir.out" 2>"$dir.err"
    status=$?
    [ $status = 0 ] || echo "clean run: exit $status"
    [ -s "$dir.err" ] && echo "clean run: standard error: $(head -c 500 "$dir.err")"
    if [ "$after" = theirs ]; then
        [ "$(cat "$dir.out")" = "settings: read=1 flags=0x0 mipmapMode=0 renderMode=0 width=800 height=768 depth=32 frequency=60" ] ||
            echo "clean run: '$(cat "$dir.out")'"
        [ "$(ls -i "$dir/config.ini")" = "$(cat "$dir.theirs" 2>/dev/null)" ] || echo "clean run: the other run's config.ini was replaced"
    else
        case $after in
            absent | temp) printed="settings: $defaults" ;;
            *) printed="settings: ${defaults/read=0/read=1}" ;;
        esac
        [ "$(cat "$dir.out")" = "$printed" ] || echo "clean run printed '$(cat "$dir.out")', expected '$printed'"
        cmp -s "$dir/config.ini" "$default_config" || echo "clean run: config.ini is not the default file"
    fi
    [ "$(temporaries "$dir")" = "$before_clean" ] || echo "clean run: temporary files now '$(temporaries "$dir")'"
}

count=0
failures=0
while read -r fault after line; do
    case $fault in '' | '#'*) continue ;; esac
    count=$((count + 1))
    dir="$work/$count"
    mkdir "$dir"
    problems=$(run_case "$fault" "$after" "$line" "$dir")
    if [ -z "$problems" ]; then
        printf '%-40s %-11s ok\n' "$fault" "$after"
    else
        failures=$((failures + 1))
        printf '%-40s %-11s FAIL\n' "$fault" "$after"
        sed 's/^/    /' <<<"$problems"
    fi
done <"$table"
echo "config write faults: $((count - failures)) of $count cases passed"
[ "$count" -gt 0 ] && [ "$failures" -eq 0 ]
