#include "dsp/TransientGate.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

TEST (TransientGate, HoldLengthInSamples)
{
    // setRate is the rate the gate knows when setSustain runs; prepareRate the one it is
    // prepared with afterwards (0: not prepared again). A set hold keeps its duration.
    const struct { double setRate; float sustainMs; double prepareRate; int expected; } cases[] = {
        { 44100.0, 5.0f, 0.0, 441 },      // at least 10 ms
        { 44100.0, 150.0f, 0.0, 6615 },
        { 48000.0, 100.0f, 0.0, 4800 },
        { 96000.0, 10.0f, 0.0, 960 },
        { 44100.0, 100.0f, 96000.0, 9600 },
        { 44100.0, 1.0e30f, 0.0, 1000000000 }, // bounded, not undefined
    };

    for (const auto& c : cases)
    {
        TransientGate gate;
        gate.prepare (c.setRate);
        gate.setSustain (c.sustainMs);
        if (c.prepareRate > 0.0)
            gate.prepare (c.prepareRate);
        EXPECT_EQ (gate.holdSamples, c.expected) << c.sustainMs;
    }
}

TEST (TransientGate, OpensOnAStepHoldsThenDecays)
{
    // A step from 0 to 0.5 at sample 100 counts as a transient while the halving rise
    // detector stays above 0.0005: samples 100 to 108. The hold runs from there, then the
    // gain falls by exp(-1 / (0.1 fs)) per sample.
    const double fs = 44100.0;
    const int step = 100, lastTransient = 108;

    for (const float sustainMs : { 10.0f, 50.0f })
    {
        TransientGate gate;
        gate.prepare (fs);
        gate.setSustain (sustainMs);
        const int hold = gate.holdSamples;

        auto buffer = signals::makeBuffer (2, 20000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c, step), 0.5f, 20000 - step);
        signals::processInBlocks (buffer, 256, [&] (juce::AudioBuffer<float>& block) { gate.process (block); });

        const int firstFaded = lastTransient + hold + 1;
        const float decay = std::exp (-1.0f / (0.1f * (float) fs));
        EXPECT_EQ (signals::firstNonZero (buffer, 0), step);
        EXPECT_EQ (buffer.getSample (1, firstFaded - 1), 0.5f);
        EXPECT_NEAR (buffer.getSample (1, firstFaded), 0.5f * decay, 1.0e-7f);
        EXPECT_NEAR (buffer.getSample (0, firstFaded + 4409), 0.5 * std::exp (-1.0), 1.0e-4);   // 100 ms later
    }
}

TEST (TransientGate, StaysClosedWithoutATransient)
{
    const struct { const char* what; bool tone; float level; } cases[] = {
        { "tone below 0.01", true, 0.009f },
        { "step to 0.005", false, 0.005f },
    };

    for (const auto& c : cases)
    {
        TransientGate gate;
        gate.prepare (44100.0);
        gate.setSustain (100.0f);
        auto buffer = signals::makeBuffer (1, 4410);
        if (c.tone)
            signals::sine (buffer, 1000.0, 44100.0, c.level);
        else
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0, 10), c.level, 4400);
        gate.process (buffer);
        EXPECT_EQ (signals::peak (buffer, 0), 0.0) << c.what;
    }
}

TEST (TransientGate, WithoutSustainPassesEverything)
{
    TransientGate gate;
    gate.prepare (44100.0);
    auto buffer = signals::makeBuffer (2, 1024);
    signals::noise (buffer, 0.3f);
    juce::AudioBuffer<float> input;
    input.makeCopyOf (buffer);
    gate.process (buffer);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i));
}

TEST (TransientGate, LongFadeNeverProducesSubnormals)
{
    TransientGate gate;
    gate.prepare (44100.0);
    gate.setSustain (10.0f);
    auto buffer = signals::makeBuffer (1, 441000); // 10 s: the fade would pass 1e-38 near 8.7 s
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.001f, 441000);
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (0, 1, 0.5f);
    gate.process (buffer);
    EXPECT_EQ (signals::countSubnormal (buffer), 0);
    EXPECT_EQ (buffer.getSample (0, 440999), 0.0f);
}
