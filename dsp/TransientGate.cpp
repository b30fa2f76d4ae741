#include "dsp/TransientGate.h"

#include "dsp/ChannelPeak.h"

#include <cmath>

void TransientGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    decayCoeff = std::exp (-1.0f / (static_cast<float> (sampleRate) * 0.1f));
    gain = 0.0f;
    previousPeak = 0.0f;
    detector = 0.0f;
    holdCounter = 0;

    if (holdSamples > 0)
        updateHoldSamples();
}

void TransientGate::setSustain (float milliseconds) noexcept
{
    sustainMs = juce::jmax (10.0f, milliseconds); // a NaN becomes 10
    updateHoldSamples();
}

void TransientGate::updateHoldSamples() noexcept
{
    // Bounded before the conversion: a float beyond int range has no defined int value.
    const float samples = static_cast<float> (sampleRate) * sustainMs / 1000.0f;
    holdSamples = static_cast<int32_t> (juce::jlimit (0.0f, 1.0e9f, samples));
}

void TransientGate::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (holdSamples <= 0)
        return;

    // Below this the gate is inaudibly shut; stopping there keeps the fade (and the
    // samples it scales) out of subnormal numbers.
    constexpr float closedGain = 1.0e-8f;

    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int n = 0; n < numSamples; ++n)
    {
        const float peak = peakAcrossChannels (data, channels, n);
        detector = 0.5f * detector + 0.5f * juce::jmax (peak - previousPeak, 0.0f);
        previousPeak = peak;

        if (detector > 0.0005f && peak > 0.01f)
        {
            holdCounter = holdSamples;
            gain = 1.0f;
            continue;
        }

        if (holdCounter > 0)
            --holdCounter;
        else
            gain = gain * decayCoeff < closedGain ? 0.0f : gain * decayCoeff;

        if (gain < 0.9999f)
            for (int c = 0; c < channels; ++c)
                data[c][n] *= gain;
    }
}
