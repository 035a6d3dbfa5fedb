#!/usr/bin/env bash
# Runs the editor's end-to-end test on a virtual display of its own.
# Usage: run-editor-e2e.sh <VellotapEditorEndToEnd> <VELLOTAP.vst3> [gtest flags]
#
# The display has a fixed size and no window manager, so the host window stays
# where the test puts it. Without a window manager the window-manager atoms do
# not exist, and the framework's first top-level window in a process that is
# not a framework application dies of BadAtom: they are created here first, on
# a server that keeps them (-noreset) when the client that made them leaves.
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"

program="$1"
vst3="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
xvfb_pid=""
trap 'stop_processes "$xvfb_pid"; rm -rf "$work"' EXIT

# A screen large enough for the window at content scale 2 (826 x 884).
VIRTUAL_DISPLAY_SCREEN=1600x1200x24 start_virtual_display "$work" -noreset

intern_window_manager_atoms

# A home of its own, and the stand-in opener first on PATH.
export HOME="$work/home"
mkdir -p "$HOME"
export PATH="$here/../stand-in:$PATH"
export VELLOTAP_OPENED_LOG="$work/opened.txt"

"$program" --vst3 "$vst3" "$@"
