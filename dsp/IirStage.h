#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// Every filter of the audio engine: one coefficient set shared by every channel, run in
// transposed direct form II. The channels run side by side on one vector (up to four per
// pass), so a stereo filter costs about what a mono one does: a biquad's sample-to-sample
// chain of dependent operations, not its arithmetic, sets its speed. Each channel's
// arithmetic is JUCE's IIR::Filter's, operation for operation, so the output is the same
// to the bit as that filter's.
class IirStage
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    static constexpr size_t maxOrder = 3;

    IirStage() : state (new Coefficients()) {}

    // The coefficient set (shared when copied). Its order must be 1 to maxOrder; a block
    // meeting another order passes untouched.
    Coefficients::Ptr state;

    // Message thread: state for processSpec.numChannels channels, cleared.
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    // Clears every channel's state.
    void reset() noexcept;

    // Filters the block in place: at most the prepared number of channels (any further
    // channel passes untouched). A bypassed context keeps the audio and runs the state.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Runs the stages one after another over the block in place, the same to the bit as
    // calling process on each in turn. Their sample loops are interleaved, so each stage's
    // chain of dependent operations overlaps the others' rather than waiting on it.
    static void processCascade (IirStage* const* stages, size_t count, juce::dsp::AudioBlock<float> block) noexcept;

private:
    // Clears the state when the set's order is not the one the state was kept for.
    void adoptOrder() noexcept;

    std::vector<float> memory; // maxOrder values per channel
    size_t channels = 0;
    size_t order = 0;
};

// Copies fixed-size coefficients into the stage's existing set. The set keeps its
// storage, so this never allocates; the filter order should not change after prepare
// (a stage whose order changes starts again from a clear state, a click).
template <size_t N>
inline void assignCoefficients (IirStage& stage, const std::array<float, N>& coefficients) noexcept
{
    *stage.state = coefficients;
}

// Gives the stage a coefficient set of its own on the message thread (constructor or
// prepare): building it reserves storage for up to third order, so every later
// assignCoefficients on the audio thread only copies numbers. The order given here is
// the order the stage keeps.
template <size_t N>
inline void initialiseCoefficients (IirStage& stage, const std::array<float, N>& coefficients)
{
    stage.state = new juce::dsp::IIR::Coefficients<float> (coefficients);
}

// Brings a filter frequency into [10 Hz, 0.49 fs], the range every stage's coefficients
// stay stable and finite in. The upper limit comes first, so a NaN lands on it.
inline float clampFilterFrequency (double sampleRate, float frequencyHz) noexcept
{
    const auto upper = static_cast<float> (0.49 * sampleRate);
    return juce::jmax (10.0f, juce::jmin (upper, frequencyHz));
}

// A sample rate a stage can compute coefficients for.
inline bool isUsableSampleRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 && std::isfinite (sampleRate);
}

// Runs the stage in place over a block (all of its channels and samples). The block must
// not have more channels than the stage was prepared for.
inline void processInPlace (IirStage& stage, juce::dsp::AudioBlock<float> block) noexcept
{
    stage.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// The values a set of coefficients was last computed from, so a block can skip computing
// them again from unchanged values. Values compare bit for bit (a NaN equals itself).
template <size_t N>
struct CoefficientInputs
{
    // True, keeping the values, when they differ from the kept ones or nothing is kept.
    bool changed (const std::array<float, N>& now) noexcept
    {
        if (kept && std::memcmp (values.data(), now.data(), sizeof (values)) == 0)
            return false;
        values = now;
        kept = true;
        return true;
    }

    // The next changed() is true whatever the values (the rate or other inputs moved).
    void forget() noexcept { kept = false; }

private:
    std::array<float, N> values {};
    bool kept = false;
};
