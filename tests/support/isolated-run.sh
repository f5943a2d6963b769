#!/usr/bin/env bash
# Runs one test program in a session of its own: a fresh temporary HOME with
# its own XDG folders, so no test reads or writes the real user's settings,
# notes or Trash. Usage: isolated-run.sh PROGRAM [ARGS...]
set -euo pipefail
# The program may be named relative to the caller's folder; the run happens in
# the temporary folder.
prog=$1
shift
case "$prog" in */*) prog=$(realpath "$prog") ;; esac
root=$(mktemp -d "${TMPDIR:-/tmp}/vellomar-test.XXXXXX")
trap 'chmod -R u+rwX "$root" 2>/dev/null; rm -rf "$root"' EXIT
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_DOCUMENTS_DIR="$HOME/Documents"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$XDG_DOCUMENTS_DIR" > "$XDG_CONFIG_HOME/user-dirs.dirs"
export QT_QPA_PLATFORM="${VELLOMAR_TEST_QPA:-offscreen}"
# One zone and one language on every machine. The zone is a POSIX rule, so
# it needs no zone files; VELLOMAR_TEST_TZ runs the suite in another one
# (for instance one whose midnight is a minute away). C.UTF-8 exists on
# every Debian system; a test that needs another locale sets it itself.
export TZ="${VELLOMAR_TEST_TZ:-UTC0}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
unset DBUS_SESSION_BUS_ADDRESS
cd "$root"
"$prog" "$@"
