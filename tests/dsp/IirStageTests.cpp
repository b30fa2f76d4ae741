/*
 * Checks IirStage, which takes its coefficient set through its state member, against JUCE's
 * ProcessorDuplicator of IIR filters given an equal set and the same spec. Both run three kinds of
 * set over several channel counts and block sizes, with an optional bypassed start, and their
 * outputs must match bit for bit. Further tests cover channels beyond the prepared count, a change
 * to a set of another order while running, and reset.
 */
#include "dsp/IirStage.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
using JuceStage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

constexpr double fs = 48000.0;

// Order 1 gives a first-order high-pass at 3000 Hz, order 2 a peak at 250 Hz, and any other value
// an all-pass at 900 Hz. Each call builds a new set, so two stages given makeSet results hold
// separate sets.
juce::dsp::IIR::Coefficients<float>::Ptr makeSet (int order)
{
    switch (order)
    {
        case 1: return new juce::dsp::IIR::Coefficients<float> (ArrayCoefficients::makeFirstOrderHighPass (fs, 3000.0f));
        case 2: return new juce::dsp::IIR::Coefficients<float> (ArrayCoefficients::makePeakFilter (fs, 250.0f, 4.0f, 3.0f));
        default: return new juce::dsp::IIR::Coefficients<float> (ArrayCoefficients::makeAllPass (fs, 900.0f, 0.8f));
    }
}

// Noise, then silence long enough for every state to decay to where it snaps to zero.
juce::AudioBuffer<float> testSignal (int channels)
{
    // 24000 samples is half a second at 48 kHz. Noise fills the first 4000 samples and the other
    // 20000 are cleared to silence.
    auto buffer = signals::makeBuffer (channels, 24000);
    signals::noise (buffer, 0.7f, 11);
    for (int ch = 0; ch < channels; ++ch)
        buffer.clear (ch, 4000, buffer.getNumSamples() - 4000);
    return buffer;
}

// memcmp compares bit patterns, so 0.0f against -0.0f, or any rounding difference, counts as a
// mismatch; this is stricter than ==.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

struct Case
{
    int order;
    int channels;
    int blockSize;
    bool bypassFirstPart;
};

class IirStageMatchesJuceFilter : public ::testing::TestWithParam<Case> {};

// The stage runs channels side by side on vectors; every output sample must still be the
// one JUCE's per-channel filter gives, bit for bit, including a bypassed stretch (state
// runs, audio kept) and the decay into silence.
TEST_P (IirStageMatchesJuceFilter, BitForBit)
{
    const auto c = GetParam();
    const juce::dsp::ProcessSpec processSpec { fs, (juce::uint32) c.blockSize, (juce::uint32) c.channels };

    IirStage ours;
    ours.state = makeSet (c.order);
    ours.prepare (processSpec);
    JuceStage reference;
    reference.state = makeSet (c.order);
    reference.prepare (processSpec);

    auto oursOut = testSignal (c.channels);
    auto referenceOut = testSignal (c.channels);
    const auto input = testSignal (c.channels);

    for (int start = 0; start < oursOut.getNumSamples(); start += c.blockSize)
    {
        // The last block is shorter when the block size does not divide 24000: blocks of 7 give
        // 3428 full blocks and a final one of 4.
        const int n = juce::jmin (c.blockSize, oursOut.getNumSamples() - start);
        // Bypass follows block starts, not samples. With blocks of 64, the block starting at 1984
        // is bypassed through sample 2047, and processing starts at 2048.
        const bool bypassed = c.bypassFirstPart && start < 2000;
        juce::dsp::AudioBlock<float> a (oursOut.getArrayOfWritePointers(), (size_t) c.channels, (size_t) start, (size_t) n);
        juce::dsp::AudioBlock<float> b (referenceOut.getArrayOfWritePointers(), (size_t) c.channels, (size_t) start, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> contextA (a), contextB (b);
        contextA.isBypassed = contextB.isBypassed = bypassed;
        ours.process (contextA);
        reference.process (contextB);
    }

    EXPECT_TRUE (sameBits (oursOut, referenceOut));
    // The input copy stays unprocessed, so a match with it would mean the stage left the audio
    // unchanged.
    EXPECT_FALSE (sameBits (oursOut, input)) << "the filter did nothing";
    // Zero subnormals shows that the decaying state during the silence snaps to zero rather than
    // running on through tiny values.
    EXPECT_EQ (signals::countSubnormal (oursOut), 0);
}

// Channel counts run from 1 to 6 and block sizes from 1 to 512, most of them not powers of two;
// bypass is tried with 2 and 6 channels.
INSTANTIATE_TEST_SUITE_P (OrdersChannelsBlocks, IirStageMatchesJuceFilter,
                          ::testing::Values (Case { 1, 1, 64, false }, Case { 1, 2, 7, false }, Case { 2, 1, 512, false },
                                             Case { 2, 2, 64, false }, Case { 2, 2, 1, false }, Case { 2, 3, 33, false },
                                             Case { 2, 5, 64, false }, Case { 3, 2, 64, false }, Case { 3, 4, 100, false },
                                             Case { 2, 2, 64, true }, Case { 1, 6, 17, true }));

TEST (IirStage, ChannelsBeyondThePreparedOnesPassUntouched)
{
    IirStage stage;
    stage.state = makeSet (2);
    stage.prepare ({ fs, 256, 1 });

    auto buffer = signals::makeBuffer (2, 256);
    signals::noise (buffer, 0.5f, 3);
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    stage.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Channel 0 must have changed, while channel 1, beyond the one prepared channel, must be bit
    // for bit the input.
    EXPECT_GT (signals::largestDifference (buffer, input), 0.0);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (1), input.getReadPointer (1), sizeof (float) * 256), 0);
}

// A set of another order, given while running, starts from a clear state, as JUCE's filter
// does; reset clears it too.
TEST (IirStage, OrderChangeAndResetClearTheState)
{
    const juce::dsp::ProcessSpec processSpec { fs, 64, 2 };
    IirStage ours;
    ours.state = makeSet (2);
    ours.prepare (processSpec);
    JuceStage reference;
    reference.state = makeSet (2);
    reference.prepare (processSpec);

    auto a = signals::makeBuffer (2, 64);
    signals::noise (a, 0.5f, 5);
    auto b = a;
    juce::dsp::AudioBlock<float> blockA (a), blockB (b);
    ours.process (juce::dsp::ProcessContextReplacing<float> (blockA));
    reference.process (juce::dsp::ProcessContextReplacing<float> (blockB));

    // Assigned into the shared set, as the stages' owners do on the audio thread.
    *ours.state = ArrayCoefficients::makeFirstOrderHighPass (fs, 3000.0f);
    *reference.state = ArrayCoefficients::makeFirstOrderHighPass (fs, 3000.0f);
    signals::noise (a, 0.5f, 6);
    b = a;
    // The assigned set is first-order, so the outputs match only if our stage clears its state on
    // the order change, as the reference does.
    ours.process (juce::dsp::ProcessContextReplacing<float> (blockA));
    reference.process (juce::dsp::ProcessContextReplacing<float> (blockB));
    EXPECT_TRUE (sameBits (a, b));

    // After reset, the stage must act like a newly prepared one holding the same first-order
    // high-pass, which fresh supplies.
    ours.reset();
    IirStage fresh;
    fresh.state = makeSet (1);
    fresh.prepare (processSpec);
    signals::noise (a, 0.5f, 8);
    b = a;
    ours.process (juce::dsp::ProcessContextReplacing<float> (blockA));
    juce::dsp::AudioBlock<float> freshBlock (b);
    fresh.process (juce::dsp::ProcessContextReplacing<float> (freshBlock));
    EXPECT_TRUE (sameBits (a, b));
}
} // namespace
