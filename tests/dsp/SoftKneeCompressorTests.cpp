/*
 * Tests SoftKneeCompressor's static curve, its decibel-domain attack and release, stereo linking,
 * release to unity, full mute and its handling of bad key buffers. Each test sets the public
 * fields after reset and then feeds DC or sine buffers through process in blocks, so the envelope
 * carries over between blocks. Results are read both from output samples, turned into a dB
 * reduction, and from the public gainReductionDb and envelopeDb fields.
 */
#include "dsp/SoftKneeCompressor.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Reduction (dB) that turned in into out.
double measuredReductionDb (double in, double out)
{
    // Positive when the output is quieter: out/in = 0.5 gives 6.02 dB. The absolute value lets a
    // negative channel, such as the -0.5 row in the linking test, read the same as a positive one.
    return -20.0 * std::log10 (std::abs (out / in));
}

// Each block is passed as both key and output, so the compressor detects on the same samples it
// reduces.
void compressInBlocks (SoftKneeCompressor& comp, juce::AudioBuffer<float>& buffer, int blockSize = 64)
{
    signals::processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block) { comp.process (block, block); });
}
} // namespace

TEST (SoftKneeCompressor, StaticCurveOnSteadyDc)
{
    // With a hard knee the reduction is (level - threshold) x (1 - 1/ratio), so -10 dB at -20 dB
    // and ratio 2 gives 10 x 0.5 = 5. Inside a knee of width W it is (1 - 1/ratio) x (level -
    // threshold + W/2)^2 / (2W): at the threshold with W = 6 that is 0.5 x 9 / 12 = 0.375, and at
    // -30 dB, ratio 4, W = 12 it is 0.75 x 36 / 24 = 1.125.
    const struct { float thresholdDb, ratio, kneeDb, levelDb, expectedDb; } cases[] = {
        { -20.0f, 2.0f, 0.0f, -10.0f, 5.0f },   // hard knee: s x d
        { -20.0f, 2.0f, 0.0f, -20.0f, 0.0f },   // exactly at the threshold
        { -20.0f, 2.0f, 0.0f, -30.0f, 0.0f },
        { -20.0f, 2.0f, 6.0f, -23.0f, 0.0f },   // soft knee: lower edge
        { -20.0f, 2.0f, 6.0f, -20.0f, 0.375f }, // middle of the knee
        { -20.0f, 2.0f, 6.0f, -17.0f, 1.5f },   // upper edge meets the line
        { -20.0f, 2.0f, 6.0f, -10.0f, 5.0f },
        { -30.0f, 4.0f, 12.0f, -30.0f, 1.125f },
        { -10.0f, 10.0f, 0.0f, 0.0f, 9.0f },
        { -20.0f, 1.0f, 0.0f, 0.0f, 0.0f },     // ratio 1 never reduces
    };

    for (const auto& c : cases)
    {
        SoftKneeCompressor comp;
        comp.reset (48000.0);
        comp.thresholdDb = c.thresholdDb;
        comp.ratio = c.ratio;
        comp.kneeDb = c.kneeDb;
        comp.attackMs = 1.0f;
        comp.releaseMs = 10.0f;

        EXPECT_NEAR (comp.computeGainReduction (c.levelDb), c.expectedDb, 1.0e-4) << c.levelDb << " knee " << c.kneeDb;

        const float in = std::pow (10.0f, c.levelDb / 20.0f);
        // One second of DC at 48 kHz spans many attack and release time constants, so the last
        // sample reads the settled static curve.
        auto buffer = signals::makeBuffer (2, 48000);
        signals::dc (buffer, in);
        compressInBlocks (comp, buffer);

        const float out = buffer.getSample (0, 47999);
        EXPECT_NEAR (measuredReductionDb (in, out), c.expectedDb, 2.0e-3) << c.levelDb << " knee " << c.kneeDb;
        EXPECT_NEAR (comp.gainReductionDb, c.expectedDb, 2.0e-3);
        EXPECT_EQ (buffer.getSample (1, 47999), out);
    }
}

TEST (SoftKneeCompressor, AttackAndReleaseFollowTheirTimeConstantsInDecibels)
{
    // Hard knee at -50 dB, ratio 2: the reduction is half of (envelope + 50).
    // After one time constant the dB envelope has covered 1 - 1/e of its step.
    const double fs = 48000.0;
    const float times[] = { 1.0f, 10.0f, 50.0f, 300.0f };

    for (const float ms : times)
    {
        const int n = (int) std::lround (ms * 0.001 * fs);

        {   // attack: from the reset envelope (-100 dB) to 0 dB
            SoftKneeCompressor comp;
            comp.reset (fs);
            comp.thresholdDb = -50.0f;
            comp.attackMs = ms;
            auto buffer = signals::makeBuffer (1, n);
            signals::dc (buffer, 1.0f);
            compressInBlocks (comp, buffer);

            // Rising from -100 dB toward 0 dB, the envelope is at -100/e, about -36.8 dB, after
            // one time constant, so the reduction is about 0.5 x 13.2 = 6.6 dB.
            const double envelope = -100.0 * std::exp (-1.0);
            EXPECT_NEAR (measuredReductionDb (1.0, buffer.getSample (0, n - 1)), 0.5 * (envelope + 50.0), 0.01) << "attack " << ms;
        }

        {   // release: settled at 0 dB, then the level drops to -60 dB
            SoftKneeCompressor comp;
            comp.reset (fs);
            comp.thresholdDb = -50.0f;
            comp.attackMs = 1.0f;
            comp.releaseMs = ms;
            auto loud = signals::makeBuffer (1, 48000);
            signals::dc (loud, 1.0f);
            compressInBlocks (comp, loud);

            auto quiet = signals::makeBuffer (1, n);
            signals::dc (quiet, 0.001f);
            compressInBlocks (comp, quiet);

            // Falling from 0 toward -60 dB, the envelope is about -37.9 dB after one time
            // constant, which gives a reduction near 6.0 dB.
            const double envelope = -60.0 + 60.0 * std::exp (-1.0);
            EXPECT_NEAR (measuredReductionDb (0.001, quiet.getSample (0, n - 1)), 0.5 * (envelope + 50.0), 0.01) << "release " << ms;
        }
    }
}

TEST (SoftKneeCompressor, OneLinkedGainForAllChannels)
{
    const struct { float left, right; } cases[] = { { 1.0f, 0.1f }, { 0.05f, 1.0f }, { 0.5f, -0.5f } };

    for (const auto& c : cases)
    {
        SoftKneeCompressor comp;
        comp.reset (44100.0);
        comp.thresholdDb = -20.0f;
        comp.ratio = 4.0f;
        auto buffer = signals::makeBuffer (2, 44100);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.left, 44100);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.right, 44100);
        compressInBlocks (comp, buffer, 100);

        // The louder channel sets the reduction for both: 0.75 x (peak dB + 20).
        const double expected = 0.75 * (20.0 * std::log10 (std::max (std::abs (c.left), std::abs (c.right))) + 20.0);
        EXPECT_NEAR (measuredReductionDb (c.left, buffer.getSample (0, 44099)), expected, 2.0e-3);
        EXPECT_NEAR (measuredReductionDb (c.right, buffer.getSample (1, 44099)), expected, 2.0e-3);
    }
}

TEST (SoftKneeCompressor, QuietSignalAfterCompressionPassesUntouchedOnceReleased)
{
    SoftKneeCompressor comp;
    comp.reset (44100.0);
    comp.kneeDb = 6.0f;
    auto loud = signals::makeBuffer (2, 4410);
    signals::dc (loud, 1.0f);
    compressInBlocks (comp, loud);
    // A tenth of a second of full-scale DC must have built real reduction, or the release check
    // below would pass trivially.
    ASSERT_GT (comp.gainReductionDb, 5.0f);

    // -60 dB sine: the envelope releases toward it; below threshold - knee/2 nothing changes.
    auto quiet = signals::makeBuffer (2, 44100);
    signals::sine (quiet, 440.0, 44100.0, 0.001f);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (quiet);
    compressInBlocks (comp, quiet);

    EXPECT_EQ (comp.gainReductionDb, 0.0f);
    // Only the second half is compared, after half a second of release. Exact equality means the
    // gain applied there is exactly 1, not merely close to it.
    for (int i = 22050; i < 44100; ++i)
        ASSERT_EQ (quiet.getSample (0, i), original.getSample (0, i)) << i;
}

TEST (SoftKneeCompressor, ReductionOfHundredDecibelsMutesExactly)
{
    SoftKneeCompressor comp;
    comp.reset (44100.0);
    comp.thresholdDb = -110.0f;
    comp.ratio = 100.0f;
    comp.attackMs = 0.1f;
    auto buffer = signals::makeBuffer (2, 4410);
    signals::dc (buffer, 1.0f);
    compressInBlocks (comp, buffer);

    // Threshold -110 dB, ratio 100 and a 0 dB input ask for 110 x 0.99 = 108.9 dB once settled,
    // beyond the 100 dB at which the output is expected to be exactly zero.
    EXPECT_GE (comp.gainReductionDb, 100.0f);
    EXPECT_EQ (signals::peak (buffer, 0, 2205), 0.0);
    EXPECT_EQ (signals::peak (buffer, 1, 2205), 0.0);
}

TEST (SoftKneeCompressor, BadKeysChangeNothingOrAreIgnored)
{
    SoftKneeCompressor comp;
    comp.reset (44100.0);
    auto warm = signals::makeBuffer (2, 4410);
    signals::dc (warm, 0.5f);
    comp.process (warm, warm);
    const float envelope = comp.envelopeDb;
    const float reduction = comp.gainReductionDb;

    // A key shorter than the output, or with no channels: nothing changes.
    auto shortKey = signals::makeBuffer (2, 63);
    signals::dc (shortKey, 1.0f);
    juce::AudioBuffer<float> noChannels (0, 64);
    auto output = signals::makeBuffer (2, 64);
    signals::dc (output, 1.0f);
    comp.process (shortKey, output);
    comp.process (noChannels, output);
    EXPECT_EQ (signals::peak (output, 0), 1.0);
    EXPECT_EQ (comp.envelopeDb, envelope);
    EXPECT_EQ (comp.gainReductionDb, reduction);

    // NaN and infinite key samples are not detected, so they cannot stick in the envelope.
    auto key = signals::makeBuffer (2, 64);
    signals::dc (key, 0.5f);
    key.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    key.setSample (1, 20, std::numeric_limits<float>::infinity());
    comp.process (key, output);
    EXPECT_TRUE (std::isfinite (comp.envelopeDb));
    // Apart from the two bad samples, the key repeats the 0.5 level the envelope was warmed on, so
    // the reduction barely moves.
    EXPECT_NEAR (comp.gainReductionDb, reduction, 1.0e-3);
    EXPECT_EQ (signals::countNonFinite (output), 0);
}
