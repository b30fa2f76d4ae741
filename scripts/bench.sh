#!/usr/bin/env bash
# Builds the Release benchmarks and runs them: each role's cost at 48 kHz stereo, 64 and
# 512-sample blocks, as real-time factor, ratio to the stock reference chain measured in
# the same run, and the worst block as a share of its period.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
bash scripts/configure.sh bench
cmake --build build/release -j "$jobs" --target quillon_bench
build/release/bench/quillon_bench "$@"
