#!/usr/bin/env bash
# CPU time per typed key of the real application, typed into by xdotool
# under a virtual X server: the process's CPU time (user + system, from
# /proc/PID/stat) before and after N keys, less what the process spends
# idle over the same time. The window is 1000 x 900; the notes are those of
# the window_typing benchmark, each in a home folder of its own: the 10 KB
# note and the 1 MB note typed into halfway through, and the 1 MB note at
# its end.
# Usage: bench/xvfb_typing.sh /path/to/vellomar /path/to/vellomar_bench [keys]
set -euo pipefail
app="$(realpath "$1")"
bench="$(realpath "$2")"
keys="${3:-300}"
if [ -z "${VELLOMAR_XVFB_TYPING:-}" ]; then
    export VELLOMAR_XVFB_TYPING=1
    unset WAYLAND_DISPLAY
    exec xvfb-run -a -s "-screen 0 1400x1100x24" bash "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
"$bench" window_typing_notes "$work/notes" 2>/dev/null

# user + system ticks of the whole process (the name in field 2 has no blanks)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }

text=""
while [ "${#text}" -lt "$keys" ]; do text="${text}the quick brown fox jumps over a lazy dog "; done
text="${text:0:$keys}"

# measure NOTE WHERE: prints CPU ms per key
measure() {
    local note="$1" where="$2"
    local home="$work/home-$RANDOM"
    mkdir -p "$home/Documents/Vellomar"
    cp "$work/notes/$note.md" "$home/Documents/Vellomar/"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" "$app" 2>/dev/null &
    pid=$!
    local wid
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vellomar$' | head -1)
    sleep 1
    xdotool windowsize --sync "$wid" 1000 900 || xdotool windowsize "$wid" 1000 900
    sleep 1
    xdotool mousemove --window "$wid" 500 450 click 1
    sleep 0.5
    if [ "$where" = middle ]; then
        xdotool key ctrl+f
        sleep 0.5
        xdotool type --delay 10 'Middle of the note'
        xdotool key Return
        sleep 0.5
        xdotool key Escape
        sleep 0.5
        xdotool key End
    else
        xdotool key ctrl+End
    fi
    sleep 2
    # Idle CPU over 3 s, then the keys.
    local i0 i1 t0 t1 c0 c1 s0 s1
    i0=$(ticks "$pid"); s0=$(now); sleep 3; i1=$(ticks "$pid"); s1=$(now)
    c0=$(ticks "$pid"); t0=$(now)
    xdotool type --delay 25 "$text"
    sleep 1
    c1=$(ticks "$pid"); t1=$(now)
    # Where the keys landed, once saved.
    sleep 3
    local file="$home/Documents/Vellomar/$note.md"
    local at
    at=$(python3 - "$file" "${text:0:20}" <<'EOF'
import sys
data = open(sys.argv[1], encoding="utf-8").read()
i = data.find(sys.argv[2])
print("not found" if i < 0 else f"{100.0 * i / len(data):.0f}% into the note")
EOF
)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    awk -v c="$((c1 - c0))" -v i="$((i1 - i0))" -v si="$s0" -v ei="$s1" -v st="$t0" -v et="$t1" \
        -v hz="$hz" -v n="$keys" -v label="$note, $where" -v at="$at" 'BEGIN {
        idle = i / (ei - si) * (et - st)
        printf "%-22s %4d keys: %6.2f ms CPU per key (%.2f with idle time; typed %s)\n",
               label, n, (c - idle) * 1000 / hz / n, c * 1000 / hz / n, at }'
}

measure "Ten KB note" middle
measure "One MB note" middle
measure "One MB note" end
