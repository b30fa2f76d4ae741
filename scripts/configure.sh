#!/usr/bin/env bash
# Configures one build folder with every switch stated, so a value cached by an earlier run
# (a host test program turned off, a sanitizer left on) can never carry over silently.
#   release  build/release: the plug-in, unit, robustness and host tests, snapshot program
#   bench    build/release as above, plus the benchmarks
#   asan     build/asan: the ctest programs under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     build/tsan: the test programs under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    release) dir=build/release type=Release     host=ON  bench=OFF asan=OFF tsan=OFF ;;
    bench)   dir=build/release type=Release     host=ON  bench=ON  asan=OFF tsan=OFF ;;
    asan)    dir=build/asan    type=RelWithDebInfo host=OFF bench=OFF asan=ON  tsan=OFF ;;
    tsan)    dir=build/tsan    type=RelWithDebInfo host=OFF bench=OFF asan=OFF tsan=ON  ;;
    *) echo "usage: $0 release|bench|asan|tsan" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE="$type" \
    -DQUILLON_BUILD_TESTS=ON \
    -DQUILLON_BUILD_HOST_TESTS="$host" \
    -DQUILLON_BUILD_BENCHMARKS="$bench" \
    -DQUILLON_SANITIZE="$asan" \
    -DQUILLON_TSAN="$tsan"
