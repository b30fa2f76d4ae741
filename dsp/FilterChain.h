#pragma once

#include "dsp/IirStage.h"

#include <vector>

// Two identical second-order Butterworth stages in cascade: a fourth-order
// Linkwitz-Riley low-pass or high-pass (24 dB/octave, -6.02 dB at its frequency).
// The chain keeps no frequency or type of its own; what it is follows from the last
// setter called on it.
struct FilterChain
{
    FilterChain();
    ~FilterChain();

    FilterChain (const FilterChain&) = delete;
    FilterChain& operator= (const FilterChain&) = delete;

    std::vector<IirStage> stages;

    // Channels the stages were last prepared for; a buffer's extra channels are left as
    // they are rather than run through filters that do not exist.
    int preparedChannels = 0;
};

// Clears the chain and gives it its two stages, each with its own second-order set
// (pass-through until a setter runs). Message thread only: it allocates.
void createFilterChainStages (FilterChain& chain);

// One filter per channel of the ProcessSpec on every stage, all states cleared.
void prepareFilterChain (FilterChain& chain, const juce::dsp::ProcessSpec& processSpec);

// Runs the stages in order over the whole buffer in place.
void processFilterChain (FilterChain& chain, juce::AudioBuffer<float>& buffer) noexcept;

// Butterworth (Q 0.70710677) low-pass or high-pass on both stages, with the frequency
// brought into [10 Hz, 0.49 fs]. Only the values of the existing sets change, so these
// never allocate. A sample rate that is not positive and finite changes nothing.
void setFilterChainLowPass (FilterChain& chain, double sampleRate, float frequencyHz) noexcept;
void setFilterChainHighPass (FilterChain& chain, double sampleRate, float frequencyHz) noexcept;
