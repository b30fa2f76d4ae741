/*
 * Builds, prepares, runs and retunes the two-stage cascade declared in FilterChain.h. The
 * constructor gives it two pass-through second-order stages; prepareFilterChain sizes them for the
 * channel count, and process does nothing until it has run. The setters write one Butterworth set
 * into both stages and may be called at any time, since they take the sample rate as an argument.
 */
#include "dsp/FilterChain.h"

namespace
{
constexpr float butterworthQ = 0.70710677f;

void assignToEveryStage (FilterChain& chain, const std::array<float, 6>& coefficients) noexcept
{
    for (auto& stage : chain.stages)
        assignCoefficients (stage, coefficients);
}
} // namespace

FilterChain::FilterChain()
{
    createFilterChainStages (*this);
}

FilterChain::~FilterChain() = default;

void createFilterChainStages (FilterChain& chain)
{
    // Every stage is second order from the start, so no later assignment changes a
    // filter's order (which would reallocate its state on the audio thread).
    constexpr std::array<float, 6> passThrough { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    chain.stages.clear();
    chain.stages.reserve (2);

    for (int i = 0; i < 2; ++i)
    {
        chain.stages.emplace_back();
        initialiseCoefficients (chain.stages.back(), passThrough);
    }

    // Zero until prepareFilterChain runs on the new stages, so process leaves buffers untouched
    // meanwhile.
    chain.preparedChannels = 0;
}

void prepareFilterChain (FilterChain& chain, const juce::dsp::ProcessSpec& processSpec)
{
    // Preparing a duplicator also clears every filter's state.
    for (auto& stage : chain.stages)
        stage.prepare (processSpec);

    chain.preparedChannels = static_cast<int> (processSpec.numChannels);
}

void processFilterChain (FilterChain& chain, juce::AudioBuffer<float>& buffer) noexcept
{
    // Example: a six-channel buffer on a chain prepared for two filters channels 0 and 1 only.
    const int channels = juce::jmin (buffer.getNumChannels(), chain.preparedChannels);

    if (channels <= 0 || buffer.getNumSamples() == 0)
        return;

    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels);

    // The count check keeps the fixed two-entry array from overrunning; only the first two stages
    // run.
    IirStage* stages[2] {};
    size_t count = 0;
    for (auto& stage : chain.stages)
        if (count < 2)
            stages[count++] = &stage;
    // With one to four channels both stages share one pass per sample; otherwise they run one
    // after the other.
    IirStage::processCascade (stages, count, block);
}

void setFilterChainLowPass (FilterChain& chain, double sampleRate, float frequencyHz) noexcept
{
    if (! isUsableSampleRate (sampleRate))
        return;

    // Example: at 44100 Hz, 30000 Hz asked for becomes 21609 Hz (0.49 fs).
    const float f = clampFilterFrequency (sampleRate, frequencyHz);
    assignToEveryStage (chain, juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, f, butterworthQ));
}

void setFilterChainHighPass (FilterChain& chain, double sampleRate, float frequencyHz) noexcept
{
    if (! isUsableSampleRate (sampleRate))
        return;

    const float f = clampFilterFrequency (sampleRate, frequencyHz);
    assignToEveryStage (chain, juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, f, butterworthQ));
}
