#!/usr/bin/env bash
# Every test: dependencies, Release build with unit, robustness and host tests, the review
# snapshots, then the unit and robustness tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer (that folder builds only the test programs, not the bundle).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

bash scripts/configure.sh release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --timeout 600 --no-tests=error
# PNGs of every page and widget for review (fails only if something cannot be rendered).
xvfb-run -a build/release/tests/quillon_snapshots

bash scripts/configure.sh asan
cmake --build build/asan -j "$jobs" --target quillon_tests
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -L 'unit|robust' -j "$jobs" --timeout 900 --no-tests=error
