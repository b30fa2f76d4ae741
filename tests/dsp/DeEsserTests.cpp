#include "dsp/DeEsser.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
void runInBlocks (DeEsser& deEsser, juce::AudioBuffer<float>& buffer, int blockSize)
{
    signals::processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block) { deEsser.process (block); });
}
} // namespace

TEST (DeEsser, BandsAddBackToTheInputWhileBelowThreshold)
{
    // Noise peaking at -40 dB stays under every threshold (-6 to -30 dB), so the output
    // is the low band plus the untouched high band: the input. A frequency of 0 means
    // setFrequency is never called (the split is valid from construction).
    const struct { double fs; float frequency, amount; } cases[] = {
        { 48000.0, 0.0f, 0.5f },       { 44100.0, 7000.0f, 1.0f },   { 96000.0, 3000.0f, 0.2f },
        { 44100.0, 500.0f, 1.0f },     { 44100.0, 40000.0f, 1.0f },  { 22050.0, 12000.0f, 0.8f },
    };

    for (const auto& c : cases)
    {
        DeEsser deEsser;
        deEsser.prepare ({ c.fs, 512, 2 });
        if (c.frequency > 0.0f)
            deEsser.setFrequency (c.frequency);
        deEsser.amount = c.amount;

        auto buffer = signals::makeBuffer (2, 8192);
        signals::noise (buffer, 0.01f, 3);
        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        runInBlocks (deEsser, buffer, 512);

        EXPECT_LT (signals::largestDifference (buffer, input), 1.0e-6) << c.frequency << " at " << c.fs;
        EXPECT_EQ (deEsser.gainReductionDb.load(), 0.0f);
    }
}

TEST (DeEsser, ReducesTheHighBandTenToOneAboveTheThreshold)
{
    // An alternating signal at fs/2 lies wholly in the high band (the first-order
    // high-pass has gain 1 there, the low-pass 0), so its level is the band's envelope.
    const struct { float amount, levelDb, expectedDb; } cases[] = {
        { 1.0f, -10.0f, 18.0f },   // threshold -30 dB: 0.9 x 20
        { 0.5f, -10.0f, 7.2f },    // threshold -18 dB
        { 0.25f, 0.0f, 10.8f },    // threshold -12 dB
        { 0.5f, -20.0f, 0.0f },    // below the threshold
    };

    for (const auto& c : cases)
    {
        DeEsser deEsser;
        deEsser.prepare ({ 44100.0, 512, 2 });
        deEsser.setFrequency (7000.0f);
        deEsser.amount = c.amount;

        const float amplitude = std::pow (10.0f, c.levelDb / 20.0f);
        auto buffer = signals::makeBuffer (2, 22050);
        signals::square (buffer, 22050.0, 44100.0, amplitude);
        runInBlocks (deEsser, buffer, 512);

        const double outPeak = signals::peak (buffer, 1, 22050 - 256);
        EXPECT_NEAR (-20.0 * std::log10 (outPeak / amplitude), c.expectedDb, 0.01) << c.amount << " " << c.levelDb;
        EXPECT_NEAR (deEsser.gainReductionDb.load(), c.expectedDb, 0.01);
    }
}

TEST (DeEsser, AmountBelowOneThousandthLeavesTheBufferAlone)
{
    DeEsser deEsser;
    deEsser.prepare ({ 44100.0, 512, 2 });
    deEsser.amount = 1.0f;
    auto loud = signals::makeBuffer (2, 512);
    signals::square (loud, 22050.0, 44100.0, 1.0f);
    deEsser.process (loud);
    ASSERT_GT (deEsser.gainReductionDb.load(), 0.0f);

    for (const float amount : { 0.0009f, 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        deEsser.amount = amount;
        auto buffer = signals::makeBuffer (2, 512);
        signals::square (buffer, 22050.0, 44100.0, 1.0f);
        deEsser.process (buffer);
        EXPECT_EQ (signals::peak (buffer, 0), 1.0);
        EXPECT_EQ (deEsser.gainReductionDb.load(), 0.0f);
    }
}

TEST (DeEsser, SplitFrequencyIsAtLeastOneKilohertz)
{
    const struct { float asked, kept; } cases[] = {
        { 500.0f, 1000.0f }, { -3.0f, 1000.0f }, { 1000.0f, 1000.0f }, { 8500.0f, 8500.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1000.0f },
    };
    for (const auto& c : cases)
    {
        DeEsser deEsser;
        deEsser.setFrequency (c.asked);
        EXPECT_EQ (deEsser.frequencyHz, c.kept) << c.asked;
    }
}

TEST (DeEsser, SplitFollowsTheRateItIsPreparedFor)
{
    // Set before preparation (at the constructed 44100 Hz), then prepared for 96 kHz:
    // the split must sit where a de-esser set at 96 kHz puts it.
    DeEsser setEarly, setLate;
    setEarly.setFrequency (4000.0f);
    setEarly.prepare ({ 96000.0, 512, 2 });
    setLate.prepare ({ 96000.0, 512, 2 });
    setLate.setFrequency (4000.0f);

    juce::AudioBuffer<float> outputs[2];
    DeEsser* stages[] = { &setEarly, &setLate };
    for (int k = 0; k < 2; ++k)
    {
        stages[k]->amount = 1.0f;
        outputs[k] = signals::makeBuffer (2, 4096);
        signals::noise (outputs[k], 0.9f, 21);
        runInBlocks (*stages[k], outputs[k], 512);
    }
    EXPECT_EQ (signals::largestDifference (outputs[0], outputs[1]), 0.0);
    EXPECT_GT (setEarly.gainReductionDb.load(), 1.0f);
}

TEST (DeEsser, BlocksLongerOrWiderThanPreparedAreHandledInPlace)
{
    // Prepared for 2 channels and 64 samples; handed 3 channels and 1000 samples at
    // once. The first two channels come out as block-by-block processing gives them,
    // the third is left as it was.
    DeEsser reference, oversized;
    for (auto* d : { &reference, &oversized })
    {
        d->prepare ({ 44100.0, 64, 2 });
        d->setFrequency (5000.0f);
        d->amount = 1.0f;
    }

    auto wide = signals::makeBuffer (3, 1000);
    signals::noise (wide, 0.8f, 11);
    auto expected = signals::makeBuffer (2, 1000);
    for (int c = 0; c < 2; ++c)
        expected.copyFrom (c, 0, wide, c, 0, 1000);
    juce::AudioBuffer<float> thirdBefore (1, 1000);
    thirdBefore.copyFrom (0, 0, wide, 2, 0, 1000);

    runInBlocks (reference, expected, 64);
    oversized.process (wide);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (wide.getSample (c, i), expected.getSample (c, i)) << c << ":" << i;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (wide.getSample (2, i), thirdBefore.getSample (0, i));
    EXPECT_GT (oversized.gainReductionDb.load(), 0.0f);
}
