#include "dsp/Saturation.h"

#include <cmath>

void applySaturation (juce::AudioBuffer<float>& buffer, float amount, float drive, bool asymmetric, float bias) noexcept
{
    // Written as negated comparisons so that a NaN amount also leaves the buffer alone.
    if (! (amount >= 0.001f))
        return;

    const float mix = juce::jlimit (0.0f, 1.0f, amount / 3.0f);

    if (mix < 0.001f || buffer.getNumChannels() <= 0)
        return;

    const float norm = std::tanh (drive);

    // A curve that cannot be normalised (drive 0, negative or NaN) is bypassed.
    if (! (norm > 0.0001f))
        return;

    const float biasOffset = asymmetric ? std::tanh (bias * drive) : 0.0f;
    const float shift = asymmetric ? bias : 0.0f;
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);

        for (int n = 0; n < numSamples; ++n)
        {
            const float x = samples[n];
            const float y = (std::tanh ((x + shift) * drive) - biasOffset) / norm;
            samples[n] = x + (y - x) * mix;
        }
    }
}
