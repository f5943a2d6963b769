#!/usr/bin/env bash
# cmake --install puts the program, its launcher entry and its icon where a
# freedesktop session finds them, and the entry names both.
# Usage: install_layout.sh <build folder>
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/com.vellomar.app.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/com.vellomar.app.svg"
[ -x "$prefix/bin/vellomar" ] || { echo "FAIL: no bin/vellomar"; exit 1; }
[ -f "$entry" ] || { echo "FAIL: no launcher entry"; exit 1; }
[ -f "$icon" ] || { echo "FAIL: no icon"; exit 1; }
grep -qx 'Exec=vellomar' "$entry" || { echo "FAIL: the entry does not start vellomar"; exit 1; }
grep -qx 'Icon=com.vellomar.app' "$entry" || { echo "FAIL: the entry names another icon"; exit 1; }
grep -qx 'Type=Application' "$entry" || { echo "FAIL: not an application entry"; exit 1; }
grep -q '<svg' "$icon" || { echo "FAIL: the icon is not SVG"; exit 1; }
echo PASS
