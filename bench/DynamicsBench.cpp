/*
 * Times the dynamics and filtering stages, each on a stereo 512-sample block at 48 kHz. The block
 * is restored from fixed noise before each call and processed in place by a lambda around a stage.
 * That stage was prepared once and keeps its state across iterations. Throughput is reported in
 * sample frames per second.
 */
#include "dsp/AutoLeveller.h"
#include "dsp/DeEsser.h"
#include "dsp/FilterChain.h"
#include "dsp/SoftKneeCompressor.h"
#include "dsp/TransientGate.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// Stereo block of noise loud enough that every stage works (reduces, opens, levels).
juce::AudioBuffer<float> loudNoise()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Seed 1 makes the ±0.8 noise repeat exactly across runs and across every benchmark here,
    // since each one calls loudNoise.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, dist (rng));
    return buffer;
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const auto source = loudNoise();
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        process (block);
        // DoNotOptimize on the output pointer makes the processed block observable, so the
        // compiler cannot drop the stage call.
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

static void SoftKneeCompressorStereo512 (benchmark::State& state)
{
    SoftKneeCompressor comp;
    comp.reset (fs);
    comp.kneeDb = 6.0f;
    runBlocks (state, [&] (auto& b) { comp.process (b, b); });
}
BENCHMARK (SoftKneeCompressorStereo512);

static void FilterChainStereo512 (benchmark::State& state)
{
    FilterChain chain;
    // The spec's 512 samples and two channels match the blocks that runBlocks supplies.
    prepareFilterChain (chain, { fs, blockSize, 2 });
    setFilterChainLowPass (chain, fs, 500.0f);
    runBlocks (state, [&] (auto& b) { processFilterChain (chain, b); });
}
BENCHMARK (FilterChainStereo512);

static void DeEsserStereo512 (benchmark::State& state)
{
    DeEsser deEsser;
    deEsser.prepare ({ fs, blockSize, 2 });
    deEsser.setFrequency (6000.0f);
    deEsser.amount = 1.0f;
    runBlocks (state, [&] (auto& b) { deEsser.process (b); });
}
BENCHMARK (DeEsserStereo512);

static void TransientGateStereo512 (benchmark::State& state)
{
    TransientGate gate;
    gate.prepare (fs);
    gate.setSustain (50.0f);
    runBlocks (state, [&] (auto& b) { gate.process (b); });
}
BENCHMARK (TransientGateStereo512);

static void AutoLevellerStereo512 (benchmark::State& state)
{
    AutoLeveller leveller;
    leveller.prepare (fs);
    leveller.active = true;
    runBlocks (state, [&] (auto& b) { leveller.process (b, -18.0f); });
}
BENCHMARK (AutoLevellerStereo512);
