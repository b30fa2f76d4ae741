/*
 * Tests the AutoLeveller: with active set it drives its gain toward the target level, within
 * ±maxGainDb. Near silence it lets the wanted gain decay toward 0 dB. When inactive it touches
 * neither the buffer nor gainDb. setTimes enforces a 1 ms floor on the times it turns into
 * per-sample coefficients.
 */
#include "dsp/AutoLeveller.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

TEST (AutoLeveller, SettlesOnTheTargetWithinItsRange)
{
    // The expected gain is target minus input, clamped to ±maxGainDb: -30 in to -20 gives +10,
    // while -40 in wants +20 and gets 12.
    const struct { float maxGainDb, inputDb, targetDb, expectedGainDb; } cases[] = {
        { 12.0f, -30.0f, -20.0f, 10.0f },
        { 12.0f, -10.0f, -20.0f, -10.0f },
        { 12.0f, -40.0f, -20.0f, 12.0f },   // limited by the range
        { 3.0f, -5.0f, -20.0f, -3.0f },
        { 3.0f, -21.0f, -20.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        AutoLeveller leveller;
        leveller.prepare (44100.0);
        leveller.maxGainDb = c.maxGainDb;
        leveller.active = true;

        const float in = std::pow (10.0f, c.inputDb / 20.0f);
        // Two seconds at 44.1 kHz in 441-sample (10 ms) blocks is long enough to settle.
        auto buffer = signals::makeBuffer (2, 88200);
        signals::dc (buffer, in);
        signals::processInBlocks (buffer, 441, [&] (juce::AudioBuffer<float>& block) { leveller.process (block, c.targetDb); });

        EXPECT_NEAR (leveller.gainDb.load(), c.expectedGainDb, 0.01) << c.inputDb;
        EXPECT_NEAR (leveller.wantedGainDb, c.expectedGainDb, 0.01);
        // The last sample shows the gain applied: output level equals input plus gain.
        EXPECT_NEAR (signals::toDb (buffer.getSample (1, 88199)), c.inputDb + c.expectedGainDb, 0.01);
    }
}

TEST (AutoLeveller, NearSilenceDriftsBackTowardUnity)
{
    // At -60 dB (below -45 dB) the wanted gain no longer chases the target: it falls by
    // the factor 0.9999 each sample.
    AutoLeveller leveller;
    leveller.prepare (44100.0);
    leveller.active = true;
    leveller.wantedGainDb = 6.0f;

    auto buffer = signals::makeBuffer (2, 10000);
    signals::dc (buffer, 0.001f);
    leveller.process (buffer, -20.0f);

    // 6 × 0.9999^10000 is about 2.21 dB.
    EXPECT_NEAR (leveller.wantedGainDb, 6.0 * std::pow (0.9999, 10000), 1.0e-3);
}

TEST (AutoLeveller, InactiveLeavesBufferAndGainAlone)
{
    AutoLeveller leveller;
    leveller.prepare (44100.0);
    leveller.gainDb = 2.5f;
    auto buffer = signals::makeBuffer (2, 512);
    signals::dc (buffer, 0.3f);
    leveller.process (buffer, -20.0f);
    EXPECT_EQ (signals::peak (buffer, 0), (double) 0.3f);
    EXPECT_EQ (leveller.gainDb.load(), 2.5f);
}

TEST (AutoLeveller, TimesAreAtLeastOneMillisecond)
{
    AutoLeveller leveller;
    leveller.prepare (48000.0);
    leveller.setTimes (0.2f, 400.0f);
    EXPECT_EQ (leveller.attackMs, 1.0f);
    EXPECT_EQ (leveller.releaseMs, 400.0f);
    // A coefficient is exp(-1 / samples): 1 ms at 48 kHz is 48 samples.
    EXPECT_FLOAT_EQ (leveller.attackCoeff, (float) std::exp (-1.0 / 48.0));
    EXPECT_FLOAT_EQ (leveller.releaseCoeff, (float) std::exp (-1.0 / (0.4 * 48000.0)));
}
