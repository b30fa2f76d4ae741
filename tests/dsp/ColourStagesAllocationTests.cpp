/*
 * Checks that each colour stage, once prepared, allocates and frees nothing on the heap while it
 * processes noise block by block, including the settings update each block makes. All stages are
 * prepared first, then listed as name and lambda pairs. Each pair runs in turn over the same
 * 20-block buffer under its own AllocationGuard, so every stage receives the previous stage's
 * output. The final check is that this chained output is still finite.
 */
#include "dsp/EnhancerBand.h"
#include "dsp/MonoEcho.h"
#include "dsp/PeakLimiter.h"
#include "dsp/PingPongEcho.h"
#include "dsp/Saturation.h"
#include "dsp/SpectrumAnalyser.h"
#include "dsp/SynthLayer.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>

// Everything a block calls, settings updates included, runs without touching the heap once
// the stage is prepared.
TEST (ColourStages, ProcessingAllocatesNothing)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    // The spec is 48 kHz, at most 512 samples per block, and two channels; every block handed over
    // below is exactly 512 samples.
    const juce::dsp::ProcessSpec processSpec { fs, (juce::uint32) blockSize, 2 };

    // Two bands of the same type: sub is used only through its peak stage, and snap only as an
    // exciter.
    EnhancerBand sub (72.0f, 1.0f), snap (2090.0f, 2.5f);
    sub.prepare (processSpec);
    snap.prepare (processSpec);
    MonoEcho echo;
    echo.prepare (fs);
    PingPongEcho pingPong;
    pingPong.prepare (fs);
    SynthLayer layer;
    layer.prepare (fs);
    PeakLimiter limiter;
    limiter.prepare (fs);
    SpectrumAnalyser analyser;
    analyser.reset (fs);
    // The spectrum goes into this fixed-size array on the stack, so takeSpectrum writes into
    // memory that already exists when the guard starts counting.
    float spectrumCopy[SpectrumAnalyser::numBins] {};

    const struct
    {
        const char* name;
        // The std::function objects are built here, before any guard exists, so any storage they
        // take for their captures is not counted. Inside the guard they are only invoked.
        std::function<void (juce::AudioBuffer<float>&)> process;
    } stages[] = {
        { "saturation", [] (auto& b) { applySaturation (b, 2.0f, 1.8f, true, 0.15f); } },
        { "sub peak",
          [&] (auto& b) {
              // Each setting is written on every block, so the cost of updating parameters is
              // measured as well as the processing itself.
              sub.setPeakGain (4.0f);
              juce::dsp::AudioBlock<float> block (b);
              sub.stage.process (juce::dsp::ProcessContextReplacing<float> (block));
          } },
        { "exciter",
          [&] (auto& b) {
              snap.frequencyHz = 2500.0f;
              snap.updateHighPass();
              snap.processExcite (b, 2.0f);
          } },
        { "mono echo",
          [&] (auto& b) {
              echo.delayMs = 231.2f;
              echo.updateDelay();
              echo.process (b, 0.5f);
          } },
        { "ping-pong echo",
          [&] (auto& b) {
              pingPong.delayMs = 187.5f;
              pingPong.updateDelay();
              pingPong.process (b, 0.5f);
          } },
        { "noise layer",
          [&] (auto& b) {
              layer.setDecay (300.0f);
              layer.process (b, 1.0f);
          } },
        { "limiter",
          [&] (auto& b) {
              limiter.releaseMs = 80.0f;
              limiter.updateSettings();
              limiter.process (b);
          } },
        { "analyser",
          [&] (auto& b) {
              // The analyser is fed channel 0 only, one sample at a time.
              for (int n = 0; n < b.getNumSamples(); ++n)
                  analyser.push (b.getSample (0, n));
              analyser.takeSpectrum (spectrumCopy);
          } },
    };

    // 20 blocks of 512 gives 10240 samples.
    auto buffer = signals::makeBuffer (2, blockSize * 20); // enough for several analyser frames
    signals::noise (buffer, 0.9f);

    for (const auto& stage : stages)
    {
        // A fresh guard for each stage, so a nonzero count is reported under that stage's name.
        AllocationGuard guard;
        signals::processInBlocks (buffer, blockSize, stage.process);
        EXPECT_EQ (guard.allocations(), 0) << stage.name;
        EXPECT_EQ (guard.frees(), 0) << stage.name;
    }

    // This runs once, after every stage has processed the same buffer in sequence.
    EXPECT_EQ (signals::countNonFinite (buffer), 0);
}
