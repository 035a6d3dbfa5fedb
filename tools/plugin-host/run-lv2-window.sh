#!/usr/bin/env bash
# Runs the test host's LV2 window tests on a virtual display of its own.
# Usage: run-lv2-window.sh <VellotapPluginHost> <VELLOTAP.lv2>
set -euo pipefail
source "$(dirname "$0")/../virtual-display.sh"

for tool in Xvfb xprop xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
trap 'stop_processes "$xvfb_pid"; rm -rf "$work"' EXIT

start_virtual_display "$work" -noreset
intern_window_manager_atoms
export HOME="$work/home"
mkdir -p "$HOME"

"$1" --lv2 "$2" --gtest_filter='HostedLv2Window.*'
