/*
 * Checks a filter chain that is prepared, set to low-pass or high-pass, and then processed, always
 * in that order. Its gain is measured against the Linkwitz-Riley shape of two bilinear Butterworth
 * sections. Its set frequency is checked against a clamp into 10 Hz to 0.49 fs, and its state
 * against a second prepare. A buffer with more channels than were prepared must keep the extra
 * ones untouched.
 */
#include "dsp/FilterChain.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
enum class Kind { lowPass, highPass };

void setChain (FilterChain& chain, Kind kind, double fs, float frequency)
{
    if (kind == Kind::lowPass)
        setFilterChainLowPass (chain, fs, frequency);
    else
        setFilterChainHighPass (chain, fs, frequency);
}

// Steady-state gain (dB) of a chain for a sine at frequency.
double chainGainDb (Kind kind, double fs, float setFrequency, double probeFrequency)
{
    FilterChain chain;
    prepareFilterChain (chain, { fs, 512, 2 });
    setChain (chain, kind, fs, setFrequency);

    // The cast binds before the multiply, so this is two seconds of samples: 88200 at 44100 Hz.
    const int length = (int) fs * 2;
    auto buffer = signals::makeBuffer (2, length);
    signals::sine (buffer, probeFrequency, fs);
    signals::processInBlocks (buffer, 512, [&] (juce::AudioBuffer<float>& block) { processFilterChain (chain, block); });
    return signals::levelAtFrequencyDb (buffer, 1, probeFrequency, fs, length / 2);
}

// Feeds 4096 stereo samples of noise made with fixed arguments, so two chains with equal settings
// and equal state must return equal buffers.
juce::AudioBuffer<float> filteredNoise (FilterChain& chain)
{
    auto buffer = signals::makeBuffer (2, 4096);
    signals::noise (buffer, 0.5f, 7);
    processFilterChain (chain, buffer);
    return buffer;
}

// Exact comparison over a's channel and sample counts, so b must be at least that large.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

TEST (FilterChain, LinkwitzRileyResponse)
{
    // -6.02 dB at the set frequency. One octave into the stop band each bilinear
    // Butterworth section has power 1 / (1 + r^4), r the ratio of the warped frequencies.
    const double atCorner = 20.0 * std::log10 (0.5);

    const struct { Kind kind; double fs; float frequency; } cases[] = {
        { Kind::lowPass, 44100.0, 100.0f },   { Kind::highPass, 44100.0, 100.0f },
        { Kind::lowPass, 48000.0, 1000.0f },  { Kind::highPass, 48000.0, 500.0f },
        { Kind::lowPass, 44100.0, 5000.0f },  { Kind::highPass, 96000.0, 5000.0f },
    };

    for (const auto& c : cases)
    {
        const bool low = c.kind == Kind::lowPass;
        EXPECT_NEAR (chainGainDb (c.kind, c.fs, c.frequency, c.frequency), atCorner, 0.02) << c.frequency << (low ? " LP" : " HP");

        const double probe = low ? c.frequency * 2.0 : c.frequency * 0.5;
        const auto warped = [&] (double f) { return std::tan (juce::MathConstants<double>::pi * f / c.fs); };
        // The ratio is taken so that it exceeds 1 in the stop band. A 1000 Hz low-pass at 48 kHz,
        // probed at 2000 Hz, gives tan(0.1309) / tan(0.06545) ≈ 2.009 and r^4 ≈ 16.3. That is
        // about -12.4 dB per section and -24.75 dB in all; the factor 2 below counts the two
        // sections.
        const double r = low ? warped (probe) / warped (c.frequency) : warped (c.frequency) / warped (probe);
        const double expected = 2.0 * 10.0 * std::log10 (1.0 / (1.0 + std::pow (r, 4.0)));
        EXPECT_NEAR (chainGainDb (c.kind, c.fs, c.frequency, probe), expected, 0.05) << c.frequency << (low ? " LP" : " HP");
    }
}

TEST (FilterChain, FrequenciesAreClampedIntoTenHertzToPointFourNineFs)
{
    // The clamped values are 0.49 fs: 21609 at 44100 Hz and 23520 at 48000 Hz. Infinity and NaN
    // land on that top bound, and anything under 10 Hz, negatives included, lands on 10 Hz.
    const struct { double fs; float asked, clamped; } cases[] = {
        { 44100.0, 30000.0f, 21609.0f },
        { 44100.0, 5.0f, 10.0f },
        { 48000.0, -100.0f, 10.0f },
        { 48000.0, std::numeric_limits<float>::infinity(), 23520.0f },
        { 48000.0, std::numeric_limits<float>::quiet_NaN(), 23520.0f },
    };

    for (const auto& c : cases)
        for (const auto kind : { Kind::lowPass, Kind::highPass })
        {
            FilterChain asked, clamped;
            prepareFilterChain (asked, { c.fs, 4096, 2 });
            prepareFilterChain (clamped, { c.fs, 4096, 2 });
            setChain (asked, kind, c.fs, c.asked);
            setChain (clamped, kind, c.fs, c.clamped);

            const auto a = filteredNoise (asked);
            // Equal output from the asked and the clamped chain, for both kinds, shows that the
            // clamp is applied before the coefficients are designed.
            EXPECT_TRUE (sameSamples (a, filteredNoise (clamped))) << c.asked << " at " << c.fs;
            EXPECT_EQ (signals::countNonFinite (a), 0);
        }

    // Right at its clamped frequency the chain is still the -6 dB crossover.
    EXPECT_NEAR (chainGainDb (Kind::lowPass, 44100.0, 30000.0f, 21609.0), 20.0 * std::log10 (0.5), 0.05);
}

TEST (FilterChain, PreparingAgainClearsTheFilterMemory)
{
    FilterChain used, fresh;
    for (auto* chain : { &used, &fresh })
    {
        prepareFilterChain (*chain, { 44100.0, 4096, 2 });
        setFilterChainLowPass (*chain, 44100.0, 200.0f);
    }

    filteredNoise (used);
    prepareFilterChain (used, { 44100.0, 4096, 2 });

    auto a = signals::makeBuffer (2, 1024);
    auto b = signals::makeBuffer (2, 1024);
    signals::impulse (a, 3);
    signals::impulse (b, 3);
    processFilterChain (used, a);
    processFilterChain (fresh, b);
    EXPECT_TRUE (sameSamples (a, b));
    // The impulse is at sample 3, so a first non-zero output there shows nothing left over from
    // the noise. Together with the match against the never-used chain, this shows that prepare
    // cleared the state.
    EXPECT_EQ (signals::firstNonZero (a, 0), 3);
}

TEST (FilterChain, ChannelsBeyondThePreparedCountAreLeftAlone)
{
    FilterChain chain;
    prepareFilterChain (chain, { 44100.0, 512, 1 });
    setFilterChainHighPass (chain, 44100.0, 1000.0f);

    auto buffer = signals::makeBuffer (2, 512);
    signals::dc (buffer, 0.25f);
    processFilterChain (chain, buffer);

    // Channel 0 is DC through a 1000 Hz high-pass, so it has nearly decayed by sample 511.
    EXPECT_LT (std::abs (buffer.getSample (0, 511)), 0.01f);
    // Channel 1 is beyond the prepared count and must keep its 0.25 exactly.
    EXPECT_EQ (signals::peak (buffer, 1), 0.25);
}
