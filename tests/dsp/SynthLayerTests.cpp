/*
 * Tests SynthLayer's noise layer through addedBy, which isolates what process adds to a signal.
 * The cases cover the input gate, scaling by level and by a partly open gate, identical output on
 * every channel, how long the layer keeps sounding after a short hit, the limits of setDecay, and
 * prepare restoring the default coefficients and clearing the envelope.
 */
#include "dsp/SynthLayer.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 48000.0;

// The layer's output alone: what it adds to a copy of the input.
juce::AudioBuffer<float> addedBy (SynthLayer& layer, const juce::AudioBuffer<float>& input, float level)
{
    // process adds in place, so the input is copied, run through in 256-sample blocks and then
    // subtracted again, which leaves only the layer's share.
    juce::AudioBuffer<float> output (input);
    signals::processInBlocks (output, 256, [&] (auto& block) { layer.process (block, level); });
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        output.addFrom (channel, 0, input, channel, 0, input.getNumSamples(), -1.0f);
    return output;
}

float decayCoefficientFor (double milliseconds)
{
    // One-pole coefficient for a time constant: 40 ms at 48 kHz is 1920 samples, so the result is
    // exp(-1/1920).
    return (float) std::exp (-1.0 / (milliseconds * 0.001 * fs));
}
} // namespace

TEST (SynthLayer, SilentAtOrBelowItsGate)
{
    // All three levels are at or below the gate; 0.0125 sits just under the 0.013 the other cases
    // use.
    for (float level : { 0.0f, 0.005f, 0.0125f })
    {
        SynthLayer layer;
        layer.prepare (fs);
        auto input = signals::makeBuffer (2, 9600);
        signals::dc (input, level);
        const auto added = addedBy (layer, input, 1.0f);
        EXPECT_EQ (signals::peak (added, 0), 0.0) << level;
        EXPECT_EQ (signals::peak (added, 1), 0.0) << level;
    }
}

TEST (SynthLayer, SoundsTheSameNoiseOnEveryChannelAboveItsGate)
{
    const struct
    {
        float input, level;
        double minRms, maxPeak;
    } cases[] = {
        { 0.5f, 1.0f, 0.01, 0.3 },     // gate fully open
        { 0.5f, 0.1f, 0.001, 0.03 },   // the level scales the layer
        { 0.1f, 1.0f, 0.003, 0.3 },    // gate partly open: (0.1 - 0.013) x 2.5
    };

    for (const auto& c : cases)
    {
        SynthLayer layer;
        layer.prepare (fs);
        auto input = signals::makeBuffer (2, 9600);
        signals::dc (input, c.input);
        const auto added = addedBy (layer, input, c.level);

        EXPECT_GT (signals::rms (added, 0, 480), c.minRms) << c.input << " / " << c.level;
        EXPECT_LT (signals::peak (added, 0), c.maxPeak) << c.input << " / " << c.level;
        for (int n = 0; n < added.getNumSamples(); ++n)
            ASSERT_EQ (added.getSample (0, n), added.getSample (1, n));
    }

    // Partly open is quieter than fully open by about the gate's share.
    SynthLayer open, partly;
    open.prepare (fs);
    partly.prepare (fs);
    auto loud = signals::makeBuffer (1, 48000);
    auto soft = signals::makeBuffer (1, 48000);
    signals::dc (loud, 0.5f);
    signals::dc (soft, 0.1f);
    const double ratio = signals::rms (addedBy (partly, soft, 1.0f), 0, 4800)
                         / signals::rms (addedBy (open, loud, 1.0f), 0, 4800);
    // Expected ratio (0.1 - 0.013) x 2.5 = 0.2175, with 0.03 of slack.
    EXPECT_NEAR (ratio, (0.1 - 0.013) * 2.5, 0.03);
}

// After a 10 ms hit of 0.5 the envelope decays from about 0.5 to the gate's 0.013, which
// takes the decay time x ln (0.5 / 0.013); then the layer falls silent.
TEST (SynthLayer, LayerFollowsTheHitAndStopsAfterItsDecay)
{
    const struct
    {
        float setDecayMs; // 0: as prepared (40 ms)
        double decayMs;
    } cases[] = { { 0.0f, 40.0 }, { 100.0f, 20.0 }, { 400.0f, 50.0 }, { 1000.0f, 80.0 } };

    for (const auto& c : cases)
    {
        SynthLayer layer;
        layer.prepare (fs);
        if (c.setDecayMs > 0.0f)
            layer.setDecay (c.setDecayMs);
        EXPECT_NEAR (layer.decayCoeff, decayCoefficientFor (c.decayMs), 1.0e-7f) << c.setDecayMs;

        auto input = signals::makeBuffer (2, 24000);
        // A 480-sample (10 ms) hit at 0.5 on both channels, then silence for the rest of the half
        // second.
        for (int n = 0; n < 480; ++n)
            input.setSample (0, n, 0.5f), input.setSample (1, n, 0.5f);
        const auto added = addedBy (layer, input, 1.0f);

        int last = -1;
        for (int n = 0; n < added.getNumSamples(); ++n)
            if (added.getSample (0, n) != 0.0f)
                last = n;

        // ln(0.5 / 0.013) is about 3.65, so the 40 ms case ends near 480 + 1920 x 3.65 ≈ 7490
        // samples; 0.002 x fs allows 96 samples either way.
        const double expectedEnd = 480.0 + c.decayMs * 0.001 * fs * std::log (0.5 / 0.013);
        EXPECT_NEAR (last, expectedEnd, 0.002 * fs) << c.decayMs << " ms decay";
    }
}

TEST (SynthLayer, DecayLimitsAndPreparationResetIt)
{
    SynthLayer layer;
    layer.prepare (fs);

    layer.setDecay (100.0f); // 12.5 ms is below the range
    EXPECT_FLOAT_EQ (layer.decayCoeff, decayCoefficientFor (20.0));
    layer.setDecay (1000.0f);
    EXPECT_FLOAT_EQ (layer.decayCoeff, decayCoefficientFor (80.0));
    // A NaN argument is ignored: the coefficient keeps the 80 ms set just before.
    layer.setDecay (std::nanf (""));
    EXPECT_FLOAT_EQ (layer.decayCoeff, decayCoefficientFor (80.0));

    layer.envelope = 0.3f;
    // prepare must undo setDecay and clear the envelope left at 0.3, restoring a 40 ms decay and a
    // 0.5 ms attack.
    layer.prepare (fs);
    EXPECT_FLOAT_EQ (layer.decayCoeff, decayCoefficientFor (40.0));
    EXPECT_FLOAT_EQ (layer.attackCoeff, decayCoefficientFor (0.5));
    EXPECT_EQ (layer.envelope, 0.0f);
}
