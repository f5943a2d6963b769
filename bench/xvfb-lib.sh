# Shared by the benchmarks that drive real programs under Xvfb (sourced).
# A program is a Vellomar build when its file is named "vellomar": it gets a
# home folder of its own with the note in its notes folder. Any other
# program is an editor that takes the note's path (bare_editor also takes a
# text to put the caret after).

# work: a temporary folder, removed on exit with the program it started.
work=$(mktemp -d)
pid=""
wid=""
note_file=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

is_vellomar() { [ "$(basename "$1")" = vellomar ]; }

# label PROGRAM: how a table names it, e.g. "vellomar (baseline)"
label() {
    local dir
    dir=$(dirname "$(dirname "$(realpath "$1")")")
    if is_vellomar "$1"; then echo "vellomar:$(basename "$dir")"; else basename "$1"; fi
}

# launch PROGRAM NOTE [WHERE]: starts PROGRAM on a copy of NOTE, sizes its
# window to 1000 x 900 and puts the caret at WHERE ("middle": after the
# line "Middle of the note"; "end": the end of the text). Sets pid, wid and
# note_file (the copy the program writes to).
launch() {
    local program="$1" note="$2" where="${3:-end}"
    program_running="$program"
    local home
    home=$(mktemp -d "$work/home-XXXXXX")
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/run"
    chmod 700 "$home/run"
    if is_vellomar "$program"; then
        mkdir -p "$home/Documents/Vellomar"
        cp "$note" "$home/Documents/Vellomar/"
        note_file="$home/Documents/Vellomar/$(basename "$note")"
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" "$program" 2>/dev/null &
    else
        cp "$note" "$home/"
        note_file="$home/$(basename "$note")"
        local caret=()
        [ "$where" = middle ] && [ "$(basename "$program")" = bare_editor ] && caret=("Middle of the note")
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" "$program" "$note_file" "${caret[@]}" \
            2>/dev/null &
    fi
    pid=$!
    wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
    sleep 1
    xdotool windowsize --sync "$wid" 1000 900 2>/dev/null || xdotool windowsize "$wid" 1000 900
    sleep 1
    # Without a window manager the keys go to the window under the pointer.
    xdotool mousemove --window "$wid" 500 450
    if [ "$where" = middle ] && ! is_vellomar "$program"; then
        sleep 0.5 # bare_editor put the caret there; a click would move it
    else
        xdotool click 1
        sleep 0.5
    fi
    if [ "$where" = middle ] && is_vellomar "$program"; then
        xdotool key ctrl+f
        sleep 0.5
        xdotool type --delay 10 'Middle of the note'
        xdotool key Return
        sleep 0.5
        xdotool key Escape
        sleep 0.5
        xdotool key End
    elif [ "$where" != middle ]; then
        xdotool key ctrl+End
    fi
    sleep 2
}

stop() {
    # Vellomar quits on SIGTERM through its normal path (it writes what is
    # pending). Another editor would ask whether to save the typed text and
    # wait for an answer nobody gives: it is killed outright.
    if is_vellomar "$program_running"; then
        kill "$pid" 2>/dev/null || true
    else
        kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    pid=""
}

# user + system ticks of the whole process (the name in field 2 has no blanks)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# resident set size in kB
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# context switches of each of the process's threads ("tid count" lines):
# each is a wake-up or a preemption
switches() {
    for t in /proc/"$1"/task/*; do
        awk -v t="${t##*/}" '/ctxt_switches/ { s += $2 } END { print t, s }' "$t/status" 2>/dev/null || true
    done
}
# switches between two snapshots: the growth of the threads alive in both,
# and all of those that started in between
switches_between() {
    awk 'NR == FNR { before[$1] = $2; next } { n += ($1 in before) ? $2 - before[$1] : $2 } END { print n + 0 }' \
        <(printf '%s\n' "$1") <(printf '%s\n' "$2")
}
now() { date +%s.%N; }
