#!/usr/bin/env bash
# Runs the game on damaged installs: each case of the table (see
# damaged_installs.table) damages one file of a fresh copy of the data folder,
# runs the game there on a display of its own, and judges what it did. Cases
# run side by side, KUVO_E2E_JOBS at once (the number of processors unless
# set). Prints one line per case and exits 1 when any case failed.
#
#   damaged_installs.sh KUVO DATA_DIR CONFIG_INI [TABLE...]
#
# CONFIG_INI is the config.ini installed before the damage (the defaults file).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KUVO=$(realpath "$1")
KUVO_DATA=$(realpath "$2")
config_ini=$(realpath "$3")
shift 3
tables=("$@")
[ ${#tables[@]} -gt 0 ] || tables=("$here/damaged_installs.table")
# shellcheck source=kuvo_e2e.sh
source "$here/kuvo_e2e.sh"

jobs=${KUVO_E2E_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT

# COUNT bytes from bash's generator seeded with SEED: the same bytes every run.
random_bytes() {
    RANDOM=$1
    local escapes="" i octal
    for ((i = 0; i < $2; i++)); do
        printf -v octal '\\%03o' $((RANDOM % 256))
        escapes+=$octal
    done
    printf "$escapes"
}

# Applies DAMAGE to PATH; fails on a damage it does not know.
damage() {
    local path=$1 how=$2 size=0
    [ -f "$path" ] && size=$(stat -c %s "$path")
    case $how in
        missing) rm -rf "$path" ;;
        empty) rm -rf "$path" && : >"$path" ;;
        truncated:*%) truncate -s $((size * ${how//[^0-9]/} / 100)) "$path" ;;
        truncated:*) truncate -s "${how#truncated:}" "$path" ;;
        random:*)
            [ "$size" -gt 0 ] || size=1024
            rm -rf "$path"
            random_bytes "${how#random:}" "$size" >"$path"
            ;;
        fifo) rm -rf "$path" && mkfifo "$path" ;;
        directory) rm -rf "$path" && mkdir "$path" ;;
        device) rm -rf "$path" && ln -s /dev/zero "$path" ;;
        dangling) rm -rf "$path" && ln -s "$(basename "$path").gone" "$path" ;;
        loop) rm -rf "$path" && ln -s "$(basename "$path")" "$path" ;;
        # Not a damage: the file itself, moved aside, behind a link in its place.
        symlink) mv "$path" "$path.linked" && ln -s "$(basename "$path").linked" "$path" ;;
        *) return 1 ;;
    esac
}

# Runs one case and writes its line to $work/INDEX.line, and the word "ok" or
# the failure to $work/INDEX.verdict.
run_case() {
    local index=$1 file=$2 how=$3 outcome=$4 line=$5
    local dir="$work/$index" problems=() seen config_sum=""
    trap e2e_cleanup EXIT
    e2e_install "$dir"
    cp "$config_ini" "$dir/config.ini"
    if ! damage "$dir/$file" "$how"; then
        problems+=("unknown damage '$how'")
    fi
    # A config.ini the game can read must come out as it went in.
    if [ -f "$dir/config.ini" ] && [ -r "$dir/config.ini" ]; then
        config_sum=$(sha256sum <"$dir/config.ini")
    fi
    local config_kind config_target config_names
    config_kind=$(stat -c %F "$dir/config.ini" 2>/dev/null)
    # A link keeps its target, and no file appears beside the entry: neither
    # a temporary file nor one written through a link to nothing.
    config_target=$(readlink "$dir/config.ini")
    config_names=$(ls -A "$dir" | grep '^config\.ini')

    if [ ${#problems[@]} -eq 0 ] && e2e_start_display; then
        e2e_start_game "$dir"
        if [ "$outcome" = fails ]; then
            # It must leave by itself; one that runs on is told to quit.
            e2e_wait_exit 60
            if [ "$E2E_EXIT" = hang ]; then
                seen="ran on"
            else
                seen="exit $E2E_EXIT"
            fi
            [ "$E2E_EXIT" = 1 ] || problems+=("expected exit code 1 on its own, saw: $seen")
        elif e2e_wait_window 90; then
            if e2e_wait_running 60; then
                # A few more frames and physics steps before the quit.
                sleep 0.5
            else
                problems+=("its race clock never moved")
            fi
            e2e_quit 30
            seen="Esc: exit $E2E_EXIT"
            [ "$E2E_EXIT" = 0 ] || problems+=("expected exit code 0 after Esc, saw: $seen")
        else
            e2e_wait_exit 0
            if [ "$E2E_EXIT" = hang ]; then seen="hang, no window"; else seen="exit $E2E_EXIT, no window"; fi
            problems+=("expected it to run, saw: $seen")
        fi
        e2e_stop_display
    else
        seen="not run"
        [ ${#problems[@]} -gt 0 ] || problems+=("no X display")
    fi

    if [ "$line" != - ] && ! cat "$dir/stdout.txt" "$dir/stderr.txt" 2>/dev/null | grep -Eq -- "$line"; then
        problems+=("no line matches /$line/")
    fi
    if [ -f "$dir/stderr.txt" ] && e2e_sanitizer_report "$dir" >/dev/null; then
        problems+=("sanitizer report: $(e2e_sanitizer_report "$dir" | head -n 1)")
    fi
    if [ -n "$config_sum" ] && [ "$(sha256sum <"$dir/config.ini" 2>/dev/null)" != "$config_sum" ]; then
        problems+=("config.ini was changed")
    fi
    if [ -n "$config_kind" ] && [ "$(stat -c %F "$dir/config.ini" 2>/dev/null)" != "$config_kind" ]; then
        problems+=("config.ini was replaced")
    fi
    if [ -n "$config_kind" ] && [ "$(readlink "$dir/config.ini")" != "$config_target" ]; then
        problems+=("the link config.ini points elsewhere")
    fi
    if [ -n "$config_kind" ] && [ "$(ls -A "$dir" | grep '^config\.ini')" != "$config_names" ]; then
        problems+=("files beside config.ini came or went: $(ls -A "$dir" | grep '^config\.ini' | tr '\n' ' ')")
    fi

    printf '%-26s %-14s %-6s %-24s' "$file" "$how" "$outcome" "$seen" >"$work/$index.line"
    if [ ${#problems[@]} -eq 0 ]; then
        echo ok >"$work/$index.verdict"
    else
        local IFS=';'
        echo "FAIL: ${problems[*]}" >"$work/$index.verdict"
        {
            echo "---- $file $how: stdout"
            head -c 2000 "$dir/stdout.txt" 2>/dev/null
            echo "---- $file $how: stderr"
            head -c 4000 "$dir/stderr.txt" 2>/dev/null
        } >"$work/$index.log"
    fi
    rm -rf "$dir"
}

count=0
while read -r file how outcome line; do
    case $file in '' | '#'*) continue ;; esac
    count=$((count + 1))
    run_case "$count" "$file" "$how" "$outcome" "$line" &
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done < <(cat "${tables[@]}")
wait

failures=0
printf '%-26s %-14s %-6s %-24s %s\n' FILE DAMAGE WANTED SEEN VERDICT
for ((i = 1; i <= count; i++)); do
    printf '%s %s\n' "$(cat "$work/$i.line" 2>/dev/null)" "$(cat "$work/$i.verdict" 2>/dev/null || echo 'FAIL: no result')"
    grep -q '^ok$' "$work/$i.verdict" 2>/dev/null || failures=$((failures + 1))
done
for ((i = 1; i <= count; i++)); do
    [ -f "$work/$i.log" ] && cat "$work/$i.log"
done
echo "damaged installs: $((count - failures)) of $count cases passed"
[ "$count" -gt 0 ] && [ "$failures" -eq 0 ]
