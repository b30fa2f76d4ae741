/*
 * Times each colouring and analysis stage on one stereo 512-sample block at 48 kHz per iteration.
 * Every benchmark prepares its stage once, then passes runBlocks a lambda that processes the block
 * in place. runBlocks restores the same noise before each call, while the stage keeps its state
 * from earlier blocks.
 */
#include "dsp/EnhancerBand.h"
#include "dsp/MonoEcho.h"
#include "dsp/PeakLimiter.h"
#include "dsp/PingPongEcho.h"
#include "dsp/Saturation.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SynthLayer.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Seed 3 fixes the input. nextFloat returns values in [0, 1), so multiplying by 1.6 and
    // subtracting 0.8 gives samples in [-0.8, 0.8).
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample (c, n, random.nextFloat() * 1.6f - 0.8f);
    return buffer;
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        // Recopying stops in-place processing from compounding from one iteration to the next, so
        // every iteration measures the same input level.
        buffer.makeCopyOf (source, true);
        process (buffer);
        benchmark::ClobberMemory();
    }
    // Items are sample frames, 512 per iteration, so the reported rate compares directly with the
    // 48000 frames per second of real time.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

static void SaturationAsymmetric (benchmark::State& state)
{
    runBlocks (state, [] (auto& b) { applySaturation (b, 2.0f, 1.8f, true, 0.15f); });
}
BENCHMARK (SaturationAsymmetric);

static void Exciter (benchmark::State& state)
{
    EnhancerBand band (2090.0f, 2.5f);
    band.prepare ({ fs, (juce::uint32) blockSize, 2 });
    band.updateHighPass();
    runBlocks (state, [&] (auto& b) { band.processExcite (b, 2.0f); });
}
BENCHMARK (Exciter);

static void MonoEchoBlock (benchmark::State& state)
{
    MonoEcho echo;
    echo.prepare (fs);
    runBlocks (state, [&] (auto& b) { echo.process (b, 0.5f); });
}
BENCHMARK (MonoEchoBlock);

static void PingPongEchoBlock (benchmark::State& state)
{
    PingPongEcho echo;
    echo.prepare (fs);
    runBlocks (state, [&] (auto& b) { echo.process (b, 0.5f); });
}
BENCHMARK (PingPongEchoBlock);

static void SynthLayerBlock (benchmark::State& state)
{
    SynthLayer layer;
    layer.prepare (fs);
    runBlocks (state, [&] (auto& b) { layer.process (b, 1.0f); });
}
BENCHMARK (SynthLayerBlock);

static void PeakLimiterBlock (benchmark::State& state)
{
    PeakLimiter limiter;
    limiter.prepare (fs);
    limiter.updateSettings();
    runBlocks (state, [&] (auto& b) { limiter.process (b); });
}
BENCHMARK (PeakLimiterBlock);

// One analyser frame (a 4096-point transform and 2048 levels) every 2048 samples.
static void SpectrumAnalyserFeed (benchmark::State& state)
{
    SpectrumAnalyser analyser;
    analyser.reset (fs);
    runBlocks (state, [&] (auto& b) {
        // Only channel 0 is fed. At 512 samples per block, the 2048-sample hop completes a frame
        // on every fourth iteration.
        const float* samples = b.getReadPointer (0);
        for (int n = 0; n < blockSize; ++n)
            analyser.push (samples[n]);
        // Clearing the flag after each block stops a ready state left by one frame from persisting
        // into later iterations.
        analyser.spectrumReady.store (false, std::memory_order_release);
    });
}
BENCHMARK (SpectrumAnalyserFeed);
