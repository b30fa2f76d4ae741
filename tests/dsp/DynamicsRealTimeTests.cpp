/*
 * Checks the dynamics group for heap use and numeric health on the audio path. The Stages struct
 * prepares two filter chains, a de-esser, a transient gate, a leveller and a compressor in its
 * constructor. adoptSettings changes their parameters the way an owner does between blocks.
 * process runs them in place in a fixed order: high-pass, low-pass, de-esser, gate, leveller,
 * compressor. Both tests build Stages before measuring, so preparation cost is outside the
 * allocation count.
 */
#include "dsp/AutoLeveller.h"
#include "dsp/DeEsser.h"
#include "dsp/FilterChain.h"
#include "dsp/SoftKneeCompressor.h"
#include "dsp/TransientGate.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
// The prepared maximum block size; none of the block sizes tested goes above it.
constexpr int maxBlock = 1024;

// Every stage of this group, prepared the way its owner prepares it.
struct Stages
{
    SoftKneeCompressor compressor;
    FilterChain lowPass, highPass;
    DeEsser deEsser;
    TransientGate gate;
    AutoLeveller leveller;

    // Every allocation that preparation needs happens here, before any AllocationGuard is created.
    Stages()
    {
        const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) maxBlock, 2 };
        compressor.reset (sampleRate);
        compressor.kneeDb = 6.0f;
        prepareFilterChain (lowPass, processSpec);
        prepareFilterChain (highPass, processSpec);
        deEsser.prepare (processSpec);
        gate.prepare (sampleRate);
        leveller.prepare (sampleRate);
    }

    // What an owner does at the start of a block when it adopts new settings.
    void adoptSettings (float step) noexcept
    {
        // step moves every setting away from its base value (step 0 leaves the base), so adoption
        // really changes each parameter. For example, with step 1 the low-pass moves to 1600 Hz
        // and the high-pass to 240 Hz.
        compressor.thresholdDb = -30.0f + step;
        compressor.attackMs = 2.0f + step;
        setFilterChainLowPass (lowPass, sampleRate, 800.0f * (1.0f + step));
        setFilterChainHighPass (highPass, sampleRate, 120.0f * (1.0f + step));
        deEsser.setFrequency (6000.0f + 500.0f * step);
        deEsser.amount = 0.8f;
        gate.setSustain (40.0f + step);
        leveller.setTimes (20.0f + step, 200.0f + step);
        leveller.maxGainDb = 12.0f;
        leveller.active = true;
    }

    void process (juce::AudioBuffer<float>& block) noexcept
    {
        processFilterChain (highPass, block);
        processFilterChain (lowPass, block);
        deEsser.process (block);
        gate.process (block);
        leveller.process (block, -18.0f);
        // The compressor is given the same buffer as both input and output, so it works in place
        // like the stages before it.
        compressor.process (block, block);
    }
};
} // namespace

TEST (DynamicsRealTime, NoHeapUseOnTheAudioThread)
{
    // Sizes include a single sample, an odd size (17) and the prepared maximum.
    const int blockSizes[] = { 1, 17, 512, maxBlock };

    for (const int blockSize : blockSizes)
    {
        Stages stages;
        auto buffer = signals::makeBuffer (2, blockSize);
        signals::noise (buffer, 0.7f, (uint32_t) blockSize);
        juce::AudioBuffer<float> block (2, blockSize);

        // The guard starts only after the stages and both buffers exist.
        AllocationGuard guard;
        for (int i = 0; i < 8; ++i)
        {
            // New settings arrive at the fourth block, and five more blocks follow, so processing
            // right after a parameter change is measured too.
            if (i == 3)
                stages.adoptSettings (1.0f); // the first block after new settings follows
            // Passing true avoids reallocation; block already has the same shape, so the copy
            // reuses its storage.
            block.makeCopyOf (buffer, true);
            stages.process (block);
        }
        // A block that keeps the same buffer but fewer samples, as hosts send at the end.
        block.setSize (2, juce::jmax (1, blockSize / 2), false, false, true);
        stages.process (block);

        EXPECT_EQ (guard.allocations(), 0) << "block size " << blockSize;
        EXPECT_EQ (guard.frees(), 0) << "block size " << blockSize;
    }
}

TEST (DynamicsRealTime, OutputStaysFiniteAndFreeOfSubnormals)
{
    Stages stages;
    stages.adoptSettings (0.0f);

    // Four seconds at 48 kHz.
    auto buffer = signals::makeBuffer (2, 48000 * 4);
    signals::noise (buffer, 0.9f, 5);
    // Clears from sample 48000 to the end, leaving only the first second as noise.
    buffer.clear (48000, 48000 * 3); // a loud second, then three of silence
    signals::processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& block) { stages.process (block); });

    EXPECT_EQ (signals::countNonFinite (buffer), 0);
    // The three silent seconds carry only decaying state from the loud second, and no sample may
    // be subnormal anywhere in the buffer.
    EXPECT_EQ (signals::countSubnormal (buffer), 0);
}
