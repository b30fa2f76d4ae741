#!/usr/bin/env bash
# The threading tests under ThreadSanitizer: the message thread changes parameters, songs,
# selections, reports, equaliser points and solo while the audio thread processes, and the
# wait-free hand-over, the spectrum and the room hand-overs run between two threads. Builds
# build/tsan (JUCE is compiled again with the sanitizer, which takes a few minutes) and exits
# non-zero on any reported race.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
bash scripts/configure.sh tsan
cmake --build build/tsan -j "$jobs" --target quillon_robust_tests quillon_dsp_tests quillon_core_tests

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build/tsan/tests/quillon_robust_tests --gtest_filter='RealtimeRobustness.MessageThread*'
build/tsan/tests/quillon_core_tests --gtest_filter='ProcessorDispatch.ASelectionPublishedDuringABlockTakesEffectAtTheNext'
build/tsan/tests/quillon_dsp_tests \
    --gtest_filter='LatestValue.*:ChannelStripThreads.*:RoomTest.HandOverUnderTwoThreads:SpectrumAnalyser.HandOver*:MasterBusProcessor.SettingsChangeWhileProcessing'
