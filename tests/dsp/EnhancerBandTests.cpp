/*
 * Tests EnhancerBand in its two roles. As an exciter, the band is driven through a curve and the
 * result is added to the input, scaled by the amount. As a sub band, its peak stage raises or cuts
 * one frequency. makeHighPassBand prepares a band for the exciter and calls updateHighPass.
 * highPassGain is the textbook Butterworth magnitude that predicts how much the exciter adds. The
 * tests cover small-signal gain, amounts too small to act, blocks longer than the work buffer,
 * unprepared channels, and peak gains down to minus infinity.
 */
#include "dsp/EnhancerBand.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double fs = 48000.0;

EnhancerBand makeHighPassBand (float frequencyHz, float drive, int channels = 2, int maxBlock = 512)
{
    EnhancerBand band (frequencyHz, drive);
    band.prepare ({ fs, (juce::uint32) maxBlock, (juce::uint32) channels });
    // The exciter tests rely on this call to set the high-pass from the band's frequency after
    // prepare.
    band.updateHighPass();
    return band;
}

// Magnitude of the second-order Butterworth high-pass after the bilinear transform.
double highPassGain (double f, double corner)
{
    // r is the ratio of the warped test frequency to the warped corner frequency. At the corner r
    // is 1, and the gain is 1 / sqrt(2), about -3 dB.
    const double r = std::tan (juce::MathConstants<double>::pi * f / fs)
                     / std::tan (juce::MathConstants<double>::pi * corner / fs);
    return r * r / std::sqrt (1.0 + r * r * r * r);
}
} // namespace

// On a small signal the curve is nearly linear, so the exciter adds the high band times
// (drive / tanh (drive) - 1) times the wet share.
TEST (EnhancerBand, ExciterAddsTheHighBandOnASmallSignal)
{
    const struct
    {
        const char* name;
        float corner, drive, amount;
        double testHz;
    } cases[] = {
        { "snap band, fully wet, above the corner", 2090.0f, 2.5f, 3.0f, 8000.0 },
        { "snap band, half wet", 2090.0f, 2.5f, 1.5f, 8000.0 },
        { "air band at its corner", 1292.0f, 1.5f, 3.0f, 1292.0 },
        { "drum bus air band", 1292.0f, 2.2f, 3.0f, 5000.0 },
        { "far below the corner almost nothing", 2090.0f, 2.5f, 3.0f, 100.0 },
    };

    for (const auto& c : cases)
    {
        auto band = makeHighPassBand (c.corner, c.drive);
        // 19200 samples is 0.4 s at 48 kHz, and only the second half (from sample 9600) is
        // measured.
        auto dry = signals::makeBuffer (2, 19200);
        signals::sine (dry, c.testHz, fs, 0.001f);
        // wet starts as a copy of the dry sine and is processed, while dry stays untouched.
        juce::AudioBuffer<float> wet (dry);
        signals::processInBlocks (wet, 512, [&] (auto& block) { band.processExcite (block, c.amount); });

        for (int channel = 0; channel < 2; ++channel)
            wet.addFrom (channel, 0, dry, channel, 0, dry.getNumSamples(), -1.0f); // leaves what was added

        // An amount of 3 gives a share of 1 and an amount of 1.5 gives 0.5; anything above 3 still
        // gives 1.
        const double share = juce::jlimit (0.0, 1.0, c.amount / 3.0);
        // For example, drive 1.5 at the 1292 Hz corner: 1.5 / tanh(1.5) - 1 is about 0.657, and
        // times 0.707 that is about 0.465, roughly -6.7 dB relative to the input.
        const double expectedDb = signals::toDb ((c.drive / std::tanh (c.drive) - 1.0) * share
                                                 * highPassGain (c.testHz, c.corner));
        const int settled = 9600;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (signals::levelAtFrequencyDb (wet, channel, c.testHz, fs, settled)
                             - signals::levelAtFrequencyDb (dry, channel, c.testHz, fs, settled),
                         expectedDb, 0.1)
                << c.name;
    }
}

TEST (EnhancerBand, ExciterBelowItsThresholdLeavesTheBuffer)
{
    // An amount of 0.002 also leaves the buffer bit-identical, as do 0.0005 and NaN.
    for (float amount : { 0.0005f, 0.002f, std::nanf ("") })
    {
        auto band = makeHighPassBand (2090.0f, 2.5f);
        auto buffer = signals::makeBuffer (2, 512);
        signals::noise (buffer, 0.5f);
        const juce::AudioBuffer<float> before (buffer);
        band.processExcite (buffer, amount);

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (buffer.getSample (channel, n), before.getSample (channel, n)) << "amount " << amount;
    }
}

TEST (EnhancerBand, BlockLongerThanPreparedIsExcitedInPieces)
{
    auto reference = makeHighPassBand (2090.0f, 2.5f, 2, 512);
    // Same settings, but a work buffer of only 64 samples, so 1000 samples must pass in several
    // pieces.
    auto small = makeHighPassBand (2090.0f, 2.5f, 2, 64);

    auto expected = signals::makeBuffer (2, 1000);
    signals::noise (expected, 0.8f);
    juce::AudioBuffer<float> actual (expected);

    reference.processExcite (expected, 3.0f);
    // Matching the 512-prepared band shows that splitting the block carries the filter state
    // across pieces with no audible change.
    small.processExcite (actual, 3.0f); // 1000 samples through a 64-sample work buffer

    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < 1000; ++n)
            ASSERT_FLOAT_EQ (actual.getSample (channel, n), expected.getSample (channel, n)) << n;
}

TEST (EnhancerBand, ChannelsBeyondThePreparedOnesPassUnchanged)
{
    // Prepared for one channel but given two: the first must change and the second must stay
    // bit-identical.
    auto band = makeHighPassBand (2090.0f, 2.5f, 1);
    auto buffer = signals::makeBuffer (2, 256);
    signals::noise (buffer, 0.8f);
    const juce::AudioBuffer<float> before (buffer);
    band.processExcite (buffer, 3.0f);

    // An RMS change above 1e-3 on channel 0 shows that the exciter acted on it.
    EXPECT_GT (std::abs (signals::rms (buffer, 0) - signals::rms (before, 0)), 1.0e-3);
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (buffer.getSample (1, n), before.getSample (1, n));
}

TEST (EnhancerBand, SubPeakGain)
{
    // The peak sits at the band's frequency and leaves 1 kHz alone.
    for (float gainDb : { 0.0f, 6.0f, -12.0f })
    {
        // Only the peak stage is used here, so drive plays no part in these results.
        EnhancerBand band (72.0f, 1.0f);
        band.prepare ({ fs, 512, 2 });
        band.setPeakGain (gainDb);

        for (double f : { 72.0, 1000.0 })
        {
            auto buffer = signals::makeBuffer (2, 96000);
            signals::sine (buffer, f, fs, 0.5f);
            // Resetting between the two test frequencies keeps the previous sine's state from
            // entering this measurement.
            band.stage.reset();
            juce::dsp::AudioBlock<float> block (buffer);
            band.stage.process (juce::dsp::ProcessContextReplacing<float> (block));

            // Measured over the second second, relative to the 0.5 input amplitude, so 0 dB means
            // unchanged.
            const double measured = signals::levelAtFrequencyDb (buffer, 0, f, fs, 48000) - signals::toDb (0.5);
            EXPECT_NEAR (measured, f == 72.0 ? gainDb : 0.0, 0.1) << gainDb << " dB at " << f;
        }
    }
}

// A cut of -100 dB or more would give the peak filter a factor of 0, which divides by zero;
// the floored factor instead silences the band (and, this deep, the whole signal) without NaN.
TEST (EnhancerBand, SubPeakAtMinusHundredDbOrBelowStaysFinite)
{
    // Minus infinity is included, so setPeakGain must also cope with a gain that has no finite
    // value.
    for (float gainDb : { -100.0f, -150.0f, -std::numeric_limits<float>::infinity() })
    {
        EnhancerBand band (72.0f, 1.0f);
        band.prepare ({ fs, 512, 2 });
        band.setPeakGain (gainDb);

        auto buffer = signals::makeBuffer (2, 48000);
        signals::sine (buffer, 72.0, fs, 0.5f);
        signals::processInBlocks (buffer, 512, [&] (auto& block) {
            juce::dsp::AudioBlock<float> audio (block);
            band.stage.process (juce::dsp::ProcessContextReplacing<float> (audio));
        });

        EXPECT_EQ (signals::countNonFinite (buffer), 0) << gainDb;
        // Below -60 dB at 72 Hz, which confirms the band is silenced rather than left unchanged.
        EXPECT_LT (signals::levelAtFrequencyDb (buffer, 0, 72.0, fs, 24000), -60.0) << gainDb;
    }
}
