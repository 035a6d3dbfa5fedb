#!/usr/bin/env bash
# Builds the Release configuration and writes the Debian package
# vellotap_<version>_<architecture>.deb into OUTDIR (see tools/package/).
#
# Usage: tools/package.sh OUTDIR
# Install it with: sudo apt-get install ./OUTDIR/vellotap_<version>_<architecture>.deb
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: tools/package.sh OUTDIR"; exit 2; }
out="$(mkdir -p "$1" && cd "$1" && pwd)"
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
cmake --preset release > /dev/null
cmake --build --preset release --target Vellotap_VST3 Vellotap_LV2 Vellotap_Standalone VellotapEditorPictures
tools/package/build-deb.sh build/release "$out"
