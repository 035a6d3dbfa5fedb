#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in in Release, installs the VST3
# and LV2 bundles into ~/.vst3 and ~/.lv2, and starts the Standalone when there is
# a display to show it on.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh

cmake --preset release -DVELLOTAP_INSTALL_PLUGINS=ON
cmake --build --preset release --target Vellotap_VST3 Vellotap_LV2 Vellotap_Standalone

standalone="build/release/Vellotap_artefacts/Release/Standalone/VELLOTAP"
echo
echo "VST3 installed in:   $HOME/.vst3/VELLOTAP.vst3"
echo "LV2 installed in:    $HOME/.lv2/VELLOTAP.lv2"
echo "Standalone built at: $standalone"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    exec "$standalone"
else
    echo "No display: not starting the Standalone."
fi
