/*
 * Checks applySaturation against worked values, first one sample at a time and then on whole
 * buffers. saturateOne wraps a single sample in a one-channel, one-sample buffer, so each table
 * row is one call. The rows cover the amount below which nothing changes, the wet mix growing with
 * amount up to 3, full scale staying at full scale, and the odd symmetric and biased asymmetric
 * curves. Further tests compare the two asymmetric halves, look at the harmonics of a saturated
 * sine, and check that a buffer with no channels is left untouched.
 */
#include "dsp/Saturation.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
float saturateOne (float x, float amount, float drive, bool asymmetric, float bias)
{
    auto buffer = signals::makeBuffer (1, 1);
    buffer.setSample (0, 0, x);
    applySaturation (buffer, amount, drive, asymmetric, bias);
    return buffer.getSample (0, 0);
}

} // namespace

TEST (Saturation, TransferValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double y05 = 0.820399342; // tanh (1.1) / tanh (2.2)
    const struct
    {
        const char* name;
        float x, amount, drive;
        bool asymmetric;
        float bias;
        double expected;
    } cases[] = {
        { "amount below 0.003 leaves the sample", 0.5f, 0.002f, 2.2f, false, 0.0f, 0.5 },
        { "NaN amount leaves the sample", 0.5f, nan, 2.2f, false, 0.0f, 0.5 },
        { "full scale stays full scale", 1.0f, 3.0f, 2.2f, false, 0.0f, 1.0 },
        { "fully wet at amount 3", 0.5f, 3.0f, 2.2f, false, 0.0f, y05 },
        { "amount above 3 is still fully wet", 0.5f, 10.0f, 2.2f, false, 0.0f, y05 },
        { "amount 1.5 is half wet", 0.5f, 1.5f, 2.2f, false, 0.0f, 0.5 + (y05 - 0.5) * 0.5 },
        { "symmetric curve is odd", -0.5f, 3.0f, 2.2f, false, 0.0f, -y05 },
        { "drive 0 bypasses the curve", 0.5f, 3.0f, 0.0f, false, 0.0f, 0.5 },
        { "asymmetric: silence stays silent", 0.0f, 3.0f, 1.8f, true, 0.15f, 0.0 },
        { "asymmetric positive half", 0.5f, 3.0f, 1.8f, true, 0.15f, 0.592145938 },
        { "asymmetric negative half", -0.5f, 3.0f, 1.8f, true, 0.15f, -0.867840973 },
        { "master band 1 curve", 0.3f, 3.0f, 2.2f, true, 0.12f, 0.481429136 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (saturateOne (c.x, c.amount, c.drive, c.asymmetric, c.bias), c.expected, 1.0e-6) << c.name;

    // The tolerance check above would accept 1 ± 1e-6; this one asks for exactly 1.0f, so the
    // curve's normalisation must put full scale back on full scale without rounding drift.
    EXPECT_EQ (saturateOne (1.0f, 3.0f, 2.2f, false, 0.0f), 1.0f);
}

TEST (Saturation, AsymmetricCurveBendsTheHalvesDifferently)
{
    const float up = saturateOne (0.5f, 3.0f, 1.8f, true, 0.15f);
    const float down = saturateOne (-0.5f, 3.0f, 1.8f, true, 0.15f);
    EXPECT_GT (std::abs (std::abs (up) - std::abs (down)), 0.05f);

    // The bias makes the positive half compress harder than the negative half.
    EXPECT_LT (up, std::abs (down));
}

TEST (Saturation, SineKeepsItsPeakAndGainsHarmonicsOnEveryChannel)
{
    constexpr double fs = 48000.0;
    auto buffer = signals::makeBuffer (2, 4800);
    signals::sine (buffer, 1000.0, fs, 1.0f);
    // Amount 3 is fully wet and drive 4.5 bends hard. 4800 samples at 48 kHz hold exactly 100
    // cycles of the 1 kHz tone, so its harmonics land cleanly on 2 and 3 kHz.
    applySaturation (buffer, 3.0f, 4.5f, false, 0.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (signals::peak (buffer, channel), 1.0, 1.0e-4);
        EXPECT_GT (signals::levelAtFrequencyDb (buffer, channel, 3000.0, fs), -20.0); // strong third harmonic
        EXPECT_LT (signals::levelAtFrequencyDb (buffer, channel, 2000.0, fs), -80.0); // symmetric: no even ones
    }
}

TEST (Saturation, BufferWithoutChannelsWritesNothing)
{
    // A view that names no channel, over real storage: nothing may be written through it.
    float samples[] = { 0.5f, -0.5f, 0.25f };
    float* channels[] = { samples };
    // Built over the local samples with zero channels, so any write made through a stray channel
    // pointer would show in the array.
    juce::AudioBuffer<float> none (channels, 0, 3);
    applySaturation (none, 3.0f, 1.8f, true, 0.15f);
    EXPECT_EQ (samples[0], 0.5f);
    EXPECT_EQ (samples[1], -0.5f);
    EXPECT_EQ (samples[2], 0.25f);
}
