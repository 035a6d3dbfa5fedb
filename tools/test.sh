#!/usr/bin/env bash
# Builds everything in Release and runs every test: the unit tests of each
# subsystem and the test host against the freshly built VST3 and LV2 bundles;
# then the unit tests again in Debug, under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer.
#
# Every test and benchmark runs through tools/loopback-only.sh: in a network
# namespace with only loopback, so no test reaches beyond this machine (the
# default build's announcement host lies under ".example" and is looked up).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh

export CCACHE_SLOPPINESS=time_macros
cmake --preset release
cmake --build --preset release
tools/loopback-only.sh ctest --preset release

# Each benchmark once, briefly: they must build and run; their figures are read
# by people (a timing depends on the machine, and no test judges one).
tools/loopback-only.sh build/release/bench/VellotapBenchmarks --benchmark_min_time=0.01

# The unit tests once more with the framework's assertions on: a debug build
# must run them without tripping one.
cmake --preset debug
cmake --build --preset debug --target VellotapUnitTests
tools/loopback-only.sh ctest --preset debug --exclude-regex '^(Bundles|BundlesOnDisplay|Standalone|Lv2Hosts|EditorPictures)\.'

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# under ThreadSanitizer: the announcement threads, the identifier store, the
# controls' updates from other threads, editors opened and closed while audio
# runs and the JACK check all start threads. Only the test executables are
# built there, not the bundles. Any report fails the run.
cmake --preset asan
cmake --build --preset asan --target VellotapUnitTests
tools/loopback-only.sh ctest --preset asan

cmake --preset tsan
cmake --build --preset tsan --target VellotapUnitTests
tools/loopback-only.sh ctest --preset tsan
