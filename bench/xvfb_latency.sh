#!/usr/bin/env bash
# Key-to-screen latency of real programs under a virtual X server: each
# program gets the 10 KB note of the window_typing benchmark with the caret
# at its end, then build/bench/key_latency sends keys with XTest and polls
# the window's pixels until each key shows (median and 90th percentile).
# The last lines give each program's figures over the last program's.
#
# Usage: bench/xvfb_latency.sh /path/to/vellomar_bench [keys] program...
# (programs as in xvfb_typing.sh: Vellomar builds, or editors such as
# build/bench/bare_editor, given the note's path)
set -euo pipefail
if [ -z "${VELLOMAR_XVFB_LATENCY:-}" ]; then
    export VELLOMAR_XVFB_LATENCY=1
    unset WAYLAND_DISPLAY
    exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
bench="$(realpath "$1")"
keys="${2:-300}"
programs=()
for p in "${@:3}"; do programs+=("$(realpath "$p")"); done
probe="$(dirname "$bench")/key_latency"
. "$(dirname "$0")/xvfb-lib.sh"
"$bench" window_typing_notes "$work/notes" 2>/dev/null

declare -A median p90
for p in "${programs[@]}"; do
    launch "$p" "$work/notes/Ten KB note.md" end
    line=$("$probe" "$wid" "$keys")
    stop
    median["$p"]=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")
    p90["$p"]=$(sed -E 's/.*p90 ([0-9.]+) ms.*/\1/' <<<"$line")
    printf "%-26s %s\n" "$(label "$p")" "$line"
done
# Each over the last program given (the floor, e.g. bare_editor).
floor="${programs[-1]}"
for p in "${programs[@]:0:${#programs[@]}-1}"; do
    awk -v a="$(label "$p")" -v b="$(label "$floor")" -v m1="${median["$p"]}" -v m2="${median["$floor"]}" \
        -v q1="${p90["$p"]}" -v q2="${p90["$floor"]}" \
        'BEGIN { printf "%s over %s: median %.2f, p90 %.2f\n", a, b, m1 / m2, q1 / q2 }'
done
