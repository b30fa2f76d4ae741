/*
 * Checks the peak limiter against a -1 dBFS ceiling. A full-scale square must sit exactly at the
 * ceiling, and loud noise must never pass it while the right channel stays half of the left. A
 * sine just under the ceiling must pass bit for bit, and after a single peak the gain must recover
 * at the rate the release time sets. Every limiter comes from makeLimiter.
 */
#include "dsp/PeakLimiter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 44100.0;
constexpr float ceilingGain = 0.8912509f; // -1 dBFS

// Sets the release before prepare and updateSettings. The release tests then read releaseCoeff and
// expect it to follow the value set here.
PeakLimiter makeLimiter (float releaseMs = 50.0f)
{
    PeakLimiter limiter;
    limiter.releaseMs = releaseMs;
    limiter.prepare (fs);
    limiter.updateSettings();
    return limiter;
}
} // namespace

TEST (PeakLimiter, HoldsAFullScaleSquareAtTheCeiling)
{
    auto limiter = makeLimiter();
    // The ceiling is read as a linear gain on threshold, not in decibels.
    EXPECT_NEAR (limiter.threshold, ceilingGain, 1.0e-7f);

    auto buffer = signals::makeBuffer (2, 44100);
    signals::square (buffer, 100.0, fs, 1.0f);
    signals::processInBlocks (buffer, 512, [&] (auto& block) { limiter.process (block); });

    // Every sample of the square has magnitude 1.0, so each output must already sit at the ceiling
    // on its first sample; no attack ramp is allowed.
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_NEAR (std::abs (buffer.getSample (channel, n)), ceilingGain, 1.0e-6f) << n;
}

TEST (PeakLimiter, NeverExceedsTheCeilingAndKeepsTheStereoImage)
{
    auto limiter = makeLimiter();
    auto buffer = signals::makeBuffer (2, 44100);
    signals::noise (buffer, 4.0f, 7);
    // The right channel becomes the left at half level, so the check below shows both channels
    // took the same gain on every sample.
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    buffer.applyGain (1, 0, buffer.getNumSamples(), 0.5f);

    signals::processInBlocks (buffer, 256, [&] (auto& block) { limiter.process (block); });

    // The peak must land inside a narrow window: at most a millionth above the ceiling and no more
    // than 0.1 % below it.
    EXPECT_LE (signals::peak (buffer, 0), ceilingGain * (1.0 + 1.0e-6));
    EXPECT_GT (signals::peak (buffer, 0), ceilingGain * 0.999);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        ASSERT_FLOAT_EQ (buffer.getSample (1, n), buffer.getSample (0, n) * 0.5f) << n;
}

// 0.89 lies just under the 0.8912509 ceiling, so the limiter must leave every sample
// bit-identical.
TEST (PeakLimiter, SignalBelowTheCeilingPassesUnchanged)
{
    auto limiter = makeLimiter();
    auto buffer = signals::makeBuffer (2, 4410);
    signals::sine (buffer, 440.0, fs, 0.89f);
    const juce::AudioBuffer<float> before (buffer);
    limiter.process (buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            ASSERT_EQ (buffer.getSample (channel, n), before.getSample (channel, n));
}

// One sample at 1.0, then a steady 0.5: the envelope falls as 0.5 + 0.5 x c^n with
// c = exp (-1 / (fs x release)), and the gain is the ceiling over the envelope until it
// drops below the ceiling.
TEST (PeakLimiter, GainRecoversWithTheRelease)
{
    // A release of zero or NaN is expected to act as 1 ms.
    const struct
    {
        float releaseMs;
        double effectiveMs;
    } cases[] = { { 50.0f, 50.0 }, { 200.0f, 200.0 }, { 0.0f, 1.0 }, { std::nanf (""), 1.0 } };

    for (const auto& c : cases)
    {
        auto limiter = makeLimiter (c.releaseMs);
        // For 50 ms, fs × 0.05 = 2205 samples, so the coefficient is exp(-1/2205) ≈ 0.999547.
        const double coefficient = std::exp (-1.0 / (fs * c.effectiveMs * 0.001));
        EXPECT_NEAR (limiter.releaseCoeff, coefficient, 1.0e-6) << c.releaseMs;

        auto buffer = signals::makeBuffer (1, 44100);
        signals::dc (buffer, 0.5f);
        buffer.setSample (0, 0, 1.0f);
        limiter.process (buffer);

        for (int n : { 1, 10, 30, 100, 1000, 5000 })
        {
            const double envelope = 0.5 + 0.5 * std::pow (coefficient, n);
            // With 50 ms, at n = 1 the envelope is ≈ 0.99977, so the output is 0.5 × 0.8912509 /
            // 0.99977 ≈ 0.4457. With 1 ms, c ≈ 0.97758, so at n = 100 the envelope is ≈ 0.552,
            // below the ceiling, and the sample stays 0.5.
            const double expected = envelope > ceilingGain ? 0.5 * ceilingGain / envelope : 0.5;
            EXPECT_NEAR (buffer.getSample (0, n), expected, 1.0e-4) << c.releaseMs << " ms, sample " << n;
        }
        // After one second, any release tested here has fully recovered, so the last sample must
        // equal 0.5 exactly.
        EXPECT_EQ (buffer.getSample (0, 44099), 0.5f);
    }
}
