#!/usr/bin/env bash
# End to end, with the real application under a virtual X server and the
# temporary home of the test runner: type a note, check its file and the
# index, change the file from outside and check the window took the change
# (text typed afterwards lands after the outside text, with no conflict
# copy), then quit with Ctrl+Q and later with SIGTERM, each right after a
# keystroke, and check that nothing typed is missing.
# Usage: e2e_typing.sh /path/to/vellomar
set -euo pipefail
app="$1"
source "$(dirname "$0")/../../support/e2e-lib.sh"
run_on_own_xvfb "$0" "$@"
notes="$HOME/Documents/Vellomar"
index="${XDG_DATA_HOME:-$HOME/.local/share}/Vellomar/index.json"
pid=""

fail() {
    echo "FAIL: $*" >&2
    ls -la "$notes" >&2 || true
    for f in "$notes"/*.md; do [ -f "$f" ] && { echo "--- $f" >&2; od -c "$f" | head -5 >&2; }; done
    [ -f "$index" ] && cat "$index" >&2
    exit 1
}
trap cleanup EXIT

note_count() { find "$notes" -maxdepth 1 -name '*.md' | wc -l; }

start_app() {
    "$app" &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vellomar$' | head -1) || fail "no window"
    # Into the text column, below any text, so the caret goes to the end.
    xdotool mousemove --window "$wid" 430 700 click 1
    sleep 0.3
}

# First launch: a new empty note is open.
start_app
wait_for 10 test -f "$notes/Untitled.md" || fail "no first note"
xdotool type --delay 20 'Shopping list'
xdotool key Return
xdotool type --delay 20 'Milk and eggs'
first=$'Shopping list\nMilk and eggs'
# Saved after 0.5 s and named after its first line after 2 s.
wait_for 10 holds "$notes/Shopping list.md" "$first" || fail "typed text not saved under its readable name"
[ "$(note_count)" -eq 1 ] || fail "expected exactly one note file"
wait_for 5 grep -q '"file": "Shopping list.md"' "$index" || fail "index does not name the note"

# Another program replaces the file (as sync tools do: write aside, rename).
printf '%s' $'Shopping list\nMilk and bread' > "$notes/.incoming"
mv "$notes/.incoming" "$notes/Shopping list.md"
sleep 1.5 # the folder is reconciled 0.4 s after the last event
xdotool key ctrl+End
xdotool type --delay 20 ' today'
second=$'Shopping list\nMilk and bread today'
wait_for 10 holds "$notes/Shopping list.md" "$second" || fail "the window did not show the outside change"
[ "$(note_count)" -eq 1 ] || fail "a conflict copy or stray note appeared"

# Quit right after a keystroke: the pending edit is written on the way out.
xdotool type --delay 20 '!'
xdotool key ctrl+q
wait_for 10 exited || fail "Ctrl+Q did not quit"
wait "$pid" || fail "the application exited with an error"
pid=""
holds "$notes/Shopping list.md" "$second!" || fail "the last keystroke before quitting is missing"

# Second launch: the note is there; a session ending (SIGTERM) right after
# typing loses nothing either.
start_app
xdotool key ctrl+End
xdotool type --delay 20 ' Bye'
kill -TERM "$pid"
wait_for 10 exited || fail "SIGTERM did not end the application"
wait "$pid" || true
pid=""
holds "$notes/Shopping list.md" "$second! Bye" || fail "text typed before SIGTERM is missing"
[ "$(note_count)" -eq 1 ] || fail "expected exactly one note file at the end"
echo "PASS"
