#!/usr/bin/env bash
# What an idle, unfocused window costs: each program is started on the
# 10 KB note of the window_typing benchmark (the sidebar hidden, as it is
# by default), then another window (xlogo's) takes the keyboard focus, and
# over the next N seconds (60 unless given) the
# process's CPU time and its threads' context switches (each a wake-up, or
# a preemption) are counted.
#
# Usage: bench/xvfb_idle.sh /path/to/vellomar_bench [seconds] program...
set -euo pipefail
if [ -z "${VELLOMAR_XVFB_IDLE:-}" ]; then
    export VELLOMAR_XVFB_IDLE=1
    unset WAYLAND_DISPLAY
    exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
bench="$(realpath "$1")"
seconds="${2:-60}"
programs=()
for p in "${@:3}"; do programs+=("$(realpath "$p")"); done
. "$(dirname "$0")/xvfb-lib.sh"
hz=$(getconf CLK_TCK)
"$bench" window_typing_notes "$work/notes" 2>/dev/null

for p in "${programs[@]}"; do
    launch "$p" "$work/notes/Ten KB note.md" end
    # Another window (xlogo, which draws only when exposed) takes the
    # keyboard focus.
    xlogo -geometry 120x120+1270+970 2>/dev/null &
    other=$!
    owid=$(timeout 30 xdotool search --sync --onlyvisible --class xlogo | head -1)
    xdotool mousemove --window "$owid" 10 10
    xdotool windowfocus "$owid"
    sleep 5
    c0=$(ticks "$pid"); w0=$(switches "$pid"); t0=$(now)
    sleep "$seconds"
    c1=$(ticks "$pid"); w1=$(switches "$pid"); t1=$(now)
    woken=$(switches_between "$w0" "$w1")
    stop
    kill "$other"; wait "$other" 2>/dev/null || true
    awk -v l="$(label "$p")" -v c="$((c1 - c0))" -v w="$woken" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {
        s = t1 - t0
        printf "%-26s idle, unfocused, %.0f s: %.2f ms CPU per s, %.2f wake-ups per s (%d in all)\n",
               l, s, c * 1000 / hz / s, w / s, w }'
done
