#!/usr/bin/env bash
# CPU time per typed key of real programs, typed into by xdotool under a
# virtual X server: the process's CPU time (user + system, from
# /proc/PID/stat) before and after N keys, less what the process spends
# idle over the same time, and its resident memory before and after the
# keys. The window is 1000 x 900; the notes are those of the window_typing
# benchmark, each program in a home folder of its own: the 10 KB note and
# the 1 MB note typed into halfway through, and the 1 MB note at its end.
#
# Usage: bench/xvfb_typing.sh /path/to/vellomar /path/to/vellomar_bench [keys] [program...]
#
# Each further program is measured the same way, side by side in one run:
# another Vellomar build (a file named "vellomar", e.g. a build of the code
# before a change), or an editor given the note's path (build/bench/
# bare_editor, a bare QPlainTextEdit, is the floor; kwrite where installed).
# The table ends with each program's ratios: 1 MB over 10 KB, and its CPU
# per key over the last program's (the floor).
set -euo pipefail
if [ -z "${VELLOMAR_XVFB_TYPING:-}" ]; then
    export VELLOMAR_XVFB_TYPING=1
    unset WAYLAND_DISPLAY
    exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
programs=("$(realpath "$1")")
bench="$(realpath "$2")"
keys="${3:-300}"
for p in "${@:4}"; do programs+=("$(command -v "$p" >/dev/null && realpath "$(command -v "$p")" || realpath "$p")"); done
. "$(dirname "$0")/xvfb-lib.sh"
hz=$(getconf CLK_TCK)
"$bench" window_typing_notes "$work/notes" 2>/dev/null

text=""
while [ "${#text}" -lt "$keys" ]; do text="${text}the quick brown fox jumps over a lazy dog "; done
text="${text:0:$keys}"

declare -A cpu
# measure PROGRAM NOTE WHERE: prints one row and keeps its CPU ms per key
measure() {
    local program="$1" note="$2" where="$3"
    launch "$program" "$work/notes/$note.md" "$where"
    # Idle CPU over 3 s, then the keys.
    local i0 i1 t0 t1 c0 c1 s0 s1 r0 r1
    i0=$(ticks "$pid"); s0=$(now); sleep 3; i1=$(ticks "$pid"); s1=$(now)
    r0=$(rss "$pid")
    c0=$(ticks "$pid"); t0=$(now)
    xdotool type --delay 25 "$text"
    sleep 1
    c1=$(ticks "$pid"); t1=$(now)
    r1=$(rss "$pid")
    # Where the keys landed, once saved (editors other than Vellomar save
    # nothing: the text on the screen is not checked).
    local at="-"
    if is_vellomar "$program"; then
        sleep 3
        at=$(python3 - "$note_file" "${text:0:20}" <<'PY'
import sys
data = open(sys.argv[1], encoding="utf-8").read()
i = data.find(sys.argv[2])
print("not found" if i < 0 else f"{100.0 * i / len(data):.0f}%")
PY
)
    fi
    stop
    local value
    value=$(awk -v c="$((c1 - c0))" -v i="$((i1 - i0))" -v si="$s0" -v ei="$s1" -v st="$t0" -v et="$t1" \
        -v hz="$hz" -v n="$keys" 'BEGIN { idle = i / (ei - si) * (et - st); printf "%.3f", (c - idle) * 1000 / hz / n }')
    cpu["$program|$note|$where"]=$value
    printf "%-26s %-12s %-6s %4d keys: %6.2f ms CPU per key; RSS %4d -> %4d MB; typed at %s\n" \
        "$(label "$program")" "$note" "$where" "$keys" "$value" "$((r0 / 1024))" "$((r1 / 1024))" "$at"
}

# Each case runs every program in turn. XVFB_TYPING_CASES picks cases, e.g.
# "One MB note|end" with 1500 keys for the memory kept after typing.
IFS=';' read -r -a cases <<<"${XVFB_TYPING_CASES:-Ten KB note|middle;One MB note|middle;One MB note|end}"
for note_where in "${cases[@]}"; do
    note="${note_where%|*}"
    where="${note_where#*|}"
    for p in "${programs[@]}"; do measure "$p" "$note" "$where"; done
done

[ "${#cases[@]}" -eq 3 ] || exit 0
echo
echo "ratios (CPU per key)"
for p in "${programs[@]}"; do
    awk -v l="$(label "$p")" -v small="${cpu["$p|Ten KB note|middle"]}" -v mid="${cpu["$p|One MB note|middle"]}" \
        -v end="${cpu["$p|One MB note|end"]}" 'BEGIN {
        printf "%-26s 1 MB middle / 10 KB %.2f, 1 MB end / 10 KB %.2f\n", l, mid / small, end / small }'
done
floor="${programs[-1]}"
for p in "${programs[@]:0:${#programs[@]}-1}"; do
    awk -v a="$(label "$p")" -v b="$(label "$floor")" -v x="${cpu["$p|One MB note|end"]}" \
        -v y="${cpu["$floor|One MB note|end"]}" 'BEGIN { printf "%s over %s, 1 MB end: %.2f\n", a, b, x / y }'
done
