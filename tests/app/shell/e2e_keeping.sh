#!/usr/bin/env bash
# End to end, with the real application under a virtual X server and the
# temporary home of the test runner:
# - the notes folder goes away while a note has unsaved text: Ctrl+Q keeps
#   the text in the recovery folder and says so; when even that folder
#   cannot be written, Escape keeps the application open; a session ending
#   (SIGTERM) keeps the text without asking;
# - another program changes the open note: the next keys land where the
#   caret was;
# - emptying a line of a note with mixed line endings keeps that line.
# Usage: e2e_keeping.sh /path/to/vellomar
set -euo pipefail
app="$1"
source "$(dirname "$0")/../../support/e2e-lib.sh"
run_on_own_xvfb "$0" "$@"
notes="$HOME/Documents/Vellomar"
recovered="${XDG_DATA_HOME:-$HOME/.local/share}/Vellomar/Recovered"
pid=""

fail() {
    echo "FAIL: $*" >&2
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do echo "window $w: $(xdotool getwindowname "$w")" >&2; done
    cat "$HOME/app.log" >&2 || true
    ls -la "$notes" "$recovered" >&2 || true
    for f in "$notes"/*.md; do [ -f "$f" ] && { echo "--- $f" >&2; od -c "$f" | head -5 >&2; }; done
    exit 1
}
trap cleanup EXIT

# The alert's title is set as _NET_WM_NAME only; both windows share the class.
windows() { xdotool search --onlyvisible --class '^vellomar$' 2>/dev/null | wc -l; }
alert_up() { [ "$(windows)" -ge 2 ]; }
alert_gone() { [ "$(windows)" -eq 1 ]; }

start_app() {
    "$app" 2>>"$HOME/app.log" &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vellomar$' | head -1) || fail "no window"
    xdotool mousemove --window "$wid" 430 700 click 1
    sleep 0.3
}
quit_and_wait() {
    wait_for 10 exited || fail "$1"
    wait "$pid" || true
    pid=""
}

# 1. The folder goes away; Ctrl+Q; the alert's default button (Return).
start_app
wait_for 10 test -f "$notes/Untitled.md" || fail "no first note"
xdotool type --delay 20 'Kept safe'
wait_for 10 holds "$notes/Kept safe.md" 'Kept safe' || fail "typed text not saved"
mv "$notes" "$notes.away"
xdotool type --delay 20 ' and more'
xdotool key ctrl+q
wait_for 10 alert_up || fail "no alert before quitting"
exited && fail "quit before telling"
xdotool key Return
quit_and_wait "the application did not quit after the alert"
holds "$recovered/Kept safe.md" 'Kept safe and more' || fail "the unsaved text is not in the recovery folder"
mv "$notes.away" "$notes"

# 2. Not even the recovery folder can be written: Escape stays; once it can,
#    the quit goes through.
start_app
mv "$notes" "$notes.away"
mv "$recovered" "$recovered.away"
touch "$recovered"
# Typed on a line of its own: the title stays, so no renaming after its
# first line comes due (2 s on) however slowly the steps below run.
xdotool key ctrl+End Return
xdotool type --delay 20 'twice'
xdotool key ctrl+q
wait_for 10 alert_up || fail "no alert when nothing can be kept"
xdotool key Escape
wait_for 5 alert_gone || fail "Escape did not close the alert"
sleep 0.5
exited && fail "Escape quit and lost the text"
rm "$recovered"
mv "$recovered.away" "$recovered"
# No window manager gives the focus back after the alert: click.
xdotool mousemove --window "$wid" 430 700 click 1
xdotool key ctrl+q
wait_for 10 alert_up || fail "no alert on the second quit"
xdotool key Return
quit_and_wait "the second quit did not go through"
holds "$recovered/Kept safe 2.md" $'Kept safe\ntwice' || fail "the second copy is missing"
holds "$recovered/Kept safe.md" 'Kept safe and more' || fail "the first copy changed"

# 3. A session ends (SIGTERM) with unsaved text: no alert, the text is kept.
mv "$notes.away" "$notes"
start_app
mv "$notes" "$notes.away"
xdotool key ctrl+End Return
xdotool type --delay 20 'at logout'
kill -TERM "$pid"
quit_and_wait "SIGTERM did not end the application"
holds "$recovered/Kept safe 3.md" $'Kept safe\nat logout' || fail "text typed before SIGTERM is not kept"
grep -q "Kept safe 3.md" "$HOME/app.log" || fail "the kept copy was not logged"
mv "$notes.away" "$notes"

# 4. Another program adds a line above the caret: the next key lands where
#    the caret was, not at the start.
printf 'Caret\nleft here' > "$notes/Kept safe.md"
start_app
xdotool key ctrl+End
sleep 0.3
printf '%s' $'Caret\nadded elsewhere\nleft here' > "$notes/.incoming"
mv "$notes/.incoming" "$notes/Kept safe.md"
# The merge shows no sign outside the window: give the 0.4 s folder pass room
# to run on a busy machine before the next key.
sleep 3
xdotool type --delay 20 '!'
wait_for 10 holds "$notes/Kept safe.md" $'Caret\nadded elsewhere\nleft here!' \
    || fail "the key after an outside change did not land at the caret"

# 5. Mixed line endings: the text of the middle line is deleted; the empty
#    line stays.
printf 'Mixed\rb\nc' > "$notes/Kept safe.md"
sleep 3
xdotool key ctrl+Home Down End shift+Home Delete
# (The note may meanwhile be renamed after its new first line.)
wait_for 10 holds "$notes/Mixed.md" $'Mixed\r\n\nc' || fail "the emptied line was not kept"
xdotool key ctrl+q
quit_and_wait "Ctrl+Q did not quit"
echo "PASS"
