#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// Every filter of the audio engine: one coefficient set shared by one filter per channel.
using IirStage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

// Copies fixed-size coefficients into the stage's existing set. The set keeps its
// storage, so this never allocates; the filter order must not change after prepare
// (JUCE 7 reallocates a filter's state when it does).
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
